/*
 * Builds synthetic BGR pictures and carries them through the byte forms of a camera frame and
 * back. A picture is packed as YUY2 or compressed as JPEG, its bytes go into a media buffer and
 * from there into a sample, and the reading helpers copy the bytes out and rebuild a BGR picture.
 * MeanDifference then puts a number on what the trip changed, since both forms lose some colour
 * detail. The helpers share no state.
 */
#include "tests/transform/FrameSamples.h"

#include "transform/Yuy2Packing.h"

#include <opencv2/imgproc.hpp>

#include <turbojpeg.h>

#include <cstring>

cv::Mat QuadrantImage(int width, int height)
{
    // The new image is not cleared, so the four rectangles must cover it. The right and bottom
    // ones take the remainder of an odd size: a width of 5 splits into 2 and 3.
    cv::Mat image(height, width, CV_8UC3);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    image(cv::Rect(0, 0, halfWidth, halfHeight)).setTo(cv::Scalar(200, 40, 40));
    image(cv::Rect(halfWidth, 0, width - halfWidth, halfHeight)).setTo(cv::Scalar(40, 200, 40));
    image(cv::Rect(0, halfHeight, halfWidth, height - halfHeight)).setTo(cv::Scalar(40, 40, 200));
    image(cv::Rect(halfWidth, halfHeight, width - halfWidth, height - halfHeight))
        .setTo(cv::Scalar(200, 200, 40));
    // Drawn last, over the first quadrant; at 640x480 it is 80x60 pixels.
    image(cv::Rect(2, 2, width / 8, height / 8)).setTo(cv::Scalar(255, 255, 255));
    return image;
}

std::vector<std::uint8_t> PackYuy2(const cv::Mat& bgr)
{
    std::vector<std::uint8_t> yuy2(static_cast<std::size_t>(bgr.cols) * bgr.rows * 2);
    // No row stride is passed, so the rows of the image must follow each other without gaps.
    PackBgrToYuy2(bgr.data, yuy2.data(), bgr.cols, bgr.rows);
    return yuy2;
}

std::vector<std::uint8_t> CompressJpeg(const cv::Mat& bgr, int quality)
{
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With a null pointer and no size TurboJPEG allocates the output itself, which is why tjFree
    // releases it below.
    tjCompress2(compressor, bgr.data, bgr.cols, 0, bgr.rows, TJPF_BGR, &jpeg, &size, TJSAMP_420,
                quality, 0);
    std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
}

ComPtr<IMFMediaBuffer> BufferWith(const std::vector<std::uint8_t>& bytes, DWORD maxLength)
{
    ComPtr<IMFMediaBuffer> buffer;
    MFCreateMemoryBuffer(maxLength, buffer.ReleaseAndGetAddressOf());
    if (!bytes.empty()) {
        BYTE* data = nullptr;
        buffer->Lock(&data, nullptr, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        buffer->Unlock();
    }
    // The current length is kept apart from the capacity and is not moved by writing through the
    // locked pointer.
    buffer->SetCurrentLength(static_cast<DWORD>(bytes.size()));
    return buffer;
}

ComPtr<IMFSample> SampleWith(IMFMediaBuffer* buffer)
{
    ComPtr<IMFSample> sample;
    MFCreateSample(sample.ReleaseAndGetAddressOf());
    sample->AddBuffer(buffer);
    return sample;
}

std::vector<std::uint8_t> CurrentBytes(IMFMediaBuffer* buffer)
{
    BYTE* data = nullptr;
    DWORD length = 0;
    buffer->Lock(&data, nullptr, &length);
    std::vector<std::uint8_t> bytes(data, data + length);
    buffer->Unlock();
    return bytes;
}

cv::Mat UnpackYuy2(const std::vector<std::uint8_t>& yuy2, int width, int height)
{
    const cv::Mat packed(height, width, CV_8UC2, const_cast<std::uint8_t*>(yuy2.data()));
    cv::Mat bgr;
    cv::cvtColor(packed, bgr, cv::COLOR_YUV2BGR_YUY2);
    return bgr;
}

cv::Mat DecompressJpeg(const std::vector<std::uint8_t>& jpeg)
{
    tjhandle decompressor = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    cv::Mat image;
    // If the header cannot be read, the image is never created and goes back empty.
    if (tjDecompressHeader3(decompressor, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                            &colorspace) == 0) {
        image.create(height, width, CV_8UC3);
        tjDecompress2(decompressor, jpeg.data(), jpeg.size(), image.data, width, 0, height,
                      TJPF_BGR, 0);
    }
    tjDestroy(decompressor);
    return image;
}

double MeanDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}
