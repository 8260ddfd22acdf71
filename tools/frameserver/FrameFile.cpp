/*
 * Carries output frames to one of three places: a ReplacingFile, a device or pipe opened by its
 * path, or the original standard output. Prepare picks the place, Start opens a device, Write
 * appends, and Finish or Discard ends the output. An open file_ is used first; otherwise
 * descriptor_ is the target, with -1 for none. SnapshotFile decodes a single frame to BGR and
 * stores it as PNG through a ReplacingFile of its own.
 */
#include "tools/frameserver/FrameFile.h"

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

namespace veyra::frameserver {

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

}  // namespace

FrameFile::~FrameFile()
{
    Discard();
}

bool FrameFile::Prepare(const std::string& path, std::string& error)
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
    struct stat existing {};
    // A path that does not exist fails stat, and a directory is excluded here; both go on to
    // file_.Open, which decides the result.
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISDIR(existing.st_mode)) {
        // A device or a pipe is no file to replace: /dev/null stays itself.
        device_ = path;
        return true;
    }
    return file_.Open(path, error);
}

bool FrameFile::Start(std::string& error)
{
    // A regular file and standard output leave device_ empty and need nothing here. The descriptor
    // test keeps a second call from opening the device again.
    if (device_.empty() || descriptor_ >= 0) {
        return true;
    }
    descriptor_ = open(device_.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        error = "cannot write " + shown_ + ": " + Reason(errno);
        return false;
    }
    return true;
}

bool FrameFile::Write(Bytes frame, std::string& error)
{
    return file_.IsOpen() ? file_.Write(frame, error) : WriteAll(descriptor_, frame, shown_, error);
}

bool FrameFile::Finish(std::string& error)
{
    if (file_.IsOpen()) {
        return file_.Commit(error);
    }
    // The member is cleared before closing so that a later Discard, such as the destructor's,
    // cannot close the same number again, which might by then belong to another file. EINTR is no
    // failure, since Linux has released the descriptor even then.
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (descriptor >= 0 && close(descriptor) != 0 && errno != EINTR) {
        error = "cannot write " + shown_ + ": " + Reason(errno);
        return false;
    }
    return true;
}

bool FrameFile::Discard()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    return file_.Discard();
}

bool SnapshotFile::Write(FrameFormat format, Bytes frame, PixelSize expected, PixelSize fallback,
                         std::string& error)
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
        // The length alone decides: 4147200 bytes match an expected 1920x1080, and 1843200 bytes
        // match a fallback of 1280x720. A length that fits neither gives the zero size refused
        // below.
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
    std::vector<std::uint8_t> png;
    // OpenCV can report trouble by returning false or by throwing, so both paths end in an error
    // text.
    try {
        if (!cv::imencode(".png", image, png)) {
            error = "the last output frame cannot be made a PNG image";
            return false;
        }
    } catch (const std::exception& failure) {
        error = std::string("the last output frame cannot be made a PNG image: ") + failure.what();
        return false;
    }
    return file_.Write(png, error) && file_.Commit(error);
}

}  // namespace veyra::frameserver
