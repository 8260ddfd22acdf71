#include "tools/frameserver/FrameFile.h"

#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cstring>
#include <exception>

namespace veyra::frameserver {

bool FrameFile::Open(const std::string& path, std::string& error)
{
    errno = 0;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error =
            "cannot create " + path + (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
        return false;
    }
    return true;
}

bool FrameFile::Write(Bytes frame)
{
    out_.write(reinterpret_cast<const char*>(frame.data()),
               static_cast<std::streamsize>(frame.size()));
    return static_cast<bool>(out_);
}

bool FrameFile::Close()
{
    out_.close();
    return static_cast<bool>(out_);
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
