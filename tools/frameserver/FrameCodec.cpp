/*
 * Converts between 8-bit BGR images and the two forms in which frames travel. JPEG goes through
 * TurboJPEG handles: JpegEncoder keeps one for its lifetime, while JpegSize and DecodeJpeg make
 * one for each call. A handle that could not be made stays null, and the call that needs it
 * reports the failure. YUY2 is packed here with integer arithmetic and unpacked by OpenCV.
 */
#include "tools/frameserver/FrameCodec.h"

#include <turbojpeg.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace veyra::frameserver {

namespace {

constexpr int kCameraQuality = 85;

struct Decompressor {
    Decompressor() : handle(tjInitDecompress()) {}
    ~Decompressor()
    {
        if (handle != nullptr) {
            tjDestroy(handle);
        }
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    std::optional<PixelSize> Size(std::span<const std::uint8_t> jpeg) const
    {
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colorspace = 0;
        if (handle == nullptr || tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width,
                                                     &height, &subsampling, &colorspace) != 0) {
            return std::nullopt;
        }
        return PixelSize{width, height};
    }

    tjhandle handle;
};

std::uint8_t Clamp(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}

JpegEncoder::~JpegEncoder()
{
    if (handle_ != nullptr) {
        tjDestroy(handle_);
    }
}

bool JpegEncoder::Encode(const cv::Mat& bgr, std::vector<std::uint8_t>& jpeg)
{
    // The pitch of 0 passed below tells the library that rows follow each other without gaps,
    // which holds only for a continuous image of three bytes a pixel.
    if (handle_ == nullptr || bgr.type() != CV_8UC3 || !bgr.isContinuous()) {
        return false;
    }
    // Compressing into a buffer of the library's worst-case size, with
    // reallocation forbidden, keeps every byte in memory this object owns.
    jpeg.resize(tjBufSize(bgr.cols, bgr.rows, TJSAMP_422));
    unsigned char* destination = jpeg.data();
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, to
    // which the vector is then cut.
    unsigned long size = jpeg.size();
    if (tjCompress2(handle_, bgr.data, bgr.cols, 0, bgr.rows, TJPF_BGR, &destination, &size,
                    TJSAMP_422, kCameraQuality, TJFLAG_NOREALLOC | TJFLAG_FASTDCT) != 0) {
        return false;
    }
    jpeg.resize(size);
    return true;
}

std::optional<PixelSize> JpegSize(std::span<const std::uint8_t> jpeg)
{
    Decompressor decompressor;
    return decompressor.Size(jpeg);
}

bool DecodeJpeg(std::span<const std::uint8_t> jpeg, cv::Mat& bgr)
{
    Decompressor decompressor;
    const auto size = decompressor.Size(jpeg);
    if (!size) {
        return false;
    }
    bgr.create(size->height, size->width, CV_8UC3);
    // A damaged frame still decodes as far as it goes but returns -1 with a
    // warning: only a clean decode counts.
    return tjDecompress2(decompressor.handle, jpeg.data(), jpeg.size(), bgr.data, size->width, 0,
                         size->height, TJPF_BGR, 0) == 0;
}

void PackYuy2(const cv::Mat& bgr, std::vector<std::uint8_t>& yuy2)
{
    yuy2.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows * 2);
    std::uint8_t* out = yuy2.data();
    for (int row = 0; row < bgr.rows; ++row) {
        const std::uint8_t* in = bgr.ptr<std::uint8_t>(row);
        // The bound keeps the six-byte read inside the row. Only the input pointer is fetched anew
        // for each row, so source rows may have padding while the output stays packed.
        for (int pair = 0; pair + 1 < bgr.cols; pair += 2, in += 6, out += 4) {
            const int b0 = in[0], g0 = in[1], r0 = in[2];
            const int b1 = in[3], g1 = in[4], r1 = in[5];
            const int b = (b0 + b1 + 1) / 2, g = (g0 + g1 + 1) / 2, r = (r0 + r1 + 1) / 2;
            // The weights are scaled by 256 and 128 rounds to nearest. White gives (220 * 255 +
            // 128) >> 8 = 219, plus 16 is 235; black gives 16. The chroma weights add up to 0, so
            // any grey gives 128.
            out[0] = Clamp(((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
            out[1] = Clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            out[2] = Clamp(((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
            out[3] = Clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
}

void UnpackYuy2(std::span<const std::uint8_t> yuy2, PixelSize size, cv::Mat& bgr)
{
    // This image is a header over the caller's bytes, not a copy. The conversion only reads it, so
    // casting const away changes nothing there.
    const cv::Mat packed(size.height, size.width, CV_8UC2, const_cast<std::uint8_t*>(yuy2.data()));
    cv::cvtColor(packed, bgr, cv::COLOR_YUV2BGR_YUY2);
}

}  // namespace veyra::frameserver
