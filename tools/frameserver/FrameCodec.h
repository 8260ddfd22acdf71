#pragma once
// The camera's wire formats and 8-bit BGR images: JPEG frames through
// TurboJPEG, packed YUY2 with BT.601 studio-range arithmetic.

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veyra::frameserver {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Compresses BGR images the way a webcam's MJPG mode does (4:2:2, quality 85).
class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Replaces `jpeg` with the compressed image; false when the library fails.
    bool Encode(const cv::Mat& bgr, std::vector<std::uint8_t>& jpeg);

private:
    void* handle_;
};

// The size a JPEG frame declares in its header, or none when it has no
// readable header.
std::optional<PixelSize> JpegSize(std::span<const std::uint8_t> jpeg);

// Decodes a whole JPEG frame into `bgr`; false when the frame is damaged.
bool DecodeJpeg(std::span<const std::uint8_t> jpeg, cv::Mat& bgr);

// Packs a BGR image of even width as YUY2: Y0 U Y1 V per pixel pair, the
// chroma of a pair averaged.
void PackYuy2(const cv::Mat& bgr, std::vector<std::uint8_t>& yuy2);

// Unpacks a YUY2 frame of `size` (exactly width x height x 2 bytes).
void UnpackYuy2(std::span<const std::uint8_t> yuy2, PixelSize size, cv::Mat& bgr);

}  // namespace veyra::frameserver
