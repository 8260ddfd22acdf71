#include "tools/frameserver/FrameFile.h"

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace veyra::frameserver {

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

}  // namespace

FrameFile::~FrameFile()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

bool FrameFile::Open(const std::string& path, std::string& error)
{
    if (path == kStandardOutput) {
        shown_ = "standard output";
        if (isatty(STDOUT_FILENO) == 1) {
            error =
                "--output -: standard output is a terminal; send it to a file or a player, "
                "for example | ffplay -f mjpeg -";
            return false;
        }
        // The frames keep the real standard output to themselves; anything
        // else printed there (the transform's own failure lines) goes to
        // standard error.
        descriptor_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (descriptor_ < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            error = "cannot take standard output for the frames: " + Reason(errno);
            return false;
        }
        return true;
    }
    shown_ = path;
    descriptor_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        error = "cannot create " + path + ": " + Reason(errno);
        return false;
    }
    return true;
}

bool FrameFile::Write(Bytes frame, std::string& error)
{
    const std::uint8_t* next = frame.data();
    std::size_t left = frame.size();
    while (left > 0) {
        const ssize_t written = write(descriptor_, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            error = "cannot write " + shown_ + ": " + Reason(written < 0 ? errno : EIO);
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FrameFile::Close(std::string& error)
{
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0 && errno != EINTR) {
        error = "cannot finish " + shown_ + ": " + Reason(errno);
        return false;
    }
    return true;
}

bool WriteSnapshot(const std::string& path, FrameFormat format, Bytes frame, PixelSize expected,
                   PixelSize fallback, std::string& error)
{
    cv::Mat image;
    if (format == FrameFormat::Mjpg) {
        if (!DecodeJpeg(frame, image)) {
            error = "the last output frame is not a whole JPEG image";
            return false;
        }
    } else {
        const auto bytesOf = [](PixelSize size) {
            return static_cast<std::size_t>(size.width) * size.height * 2;
        };
        const PixelSize size = frame.size() == bytesOf(expected)   ? expected
                               : frame.size() == bytesOf(fallback) ? fallback
                                                                   : PixelSize{};
        if (size.width == 0) {
            error = "the last output frame holds " + std::to_string(frame.size()) +
                    " bytes, which is no YUY2 frame of the negotiated sizes";
            return false;
        }
        UnpackYuy2(frame, size, image);
    }
    try {
        if (cv::imwrite(path, image)) {
            return true;
        }
        error = "cannot write " + path;
    } catch (const std::exception& failure) {
        error = "cannot write " + path + ": " + failure.what();
    }
    return false;
}

}  // namespace veyra::frameserver
