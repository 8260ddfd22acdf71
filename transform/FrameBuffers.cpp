#include "transform/FrameBuffers.h"

#include "platform/mf/Errors.h"
#include "transform/Yuy2Packing.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <cstring>

namespace {

// Where the memory starts: scan line 0 itself for top-down rows, the bottom
// row's start for bottom-up ones.
std::uint64_t OffsetOfScanLine0(const LockedFrame& frame)
{
    if (frame.stride >= 0 || frame.height == 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(std::llabs(frame.stride)) * (frame.height - 1);
}

}  // namespace

DWORD BytesFromScanLine0(IMFMediaBuffer* buffer, const LockedFrame& frame)
{
    DWORD maxLength = 0;
    if (FAILED(buffer->GetMaxLength(&maxLength))) {
        return 0;
    }
    const std::uint64_t offset = OffsetOfScanLine0(frame);
    return offset >= maxLength ? 0 : static_cast<DWORD>(maxLength - offset);
}

HRESULT ConvertYuy2ToBgr(IMFMediaBuffer* input, const LockedFrame& frame, DWORD width, cv::Mat& bgr)
{
    const std::uint64_t rowStep = static_cast<std::uint64_t>(std::llabs(frame.stride));
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 2;
    DWORD maxLength = 0;
    input->GetMaxLength(&maxLength);
    if (frame.height == 0 || rowStep < rowBytes ||
        rowStep * (frame.height - 1) + rowBytes > maxLength) {
        return MF_E_BUFFERTOOSMALL;
    }
    const int rows = static_cast<int>(frame.height);
    const int columns = static_cast<int>(width);
    if (frame.stride >= 0) {
        const cv::Mat yuy2(rows, columns, CV_8UC2, frame.scanLine0, rowStep);
        cv::cvtColor(yuy2, bgr, cv::COLOR_YUV2BGR_YUY2);
        return S_OK;
    }
    // Bottom-up rows: convert as they lie in memory, then turn the image upright.
    BYTE* const memoryStart = frame.scanLine0 - rowStep * (frame.height - 1);
    const cv::Mat yuy2(rows, columns, CV_8UC2, memoryStart, rowStep);
    cv::cvtColor(yuy2, bgr, cv::COLOR_YUV2BGR_YUY2);
    cv::flip(bgr, bgr, 0);
    return S_OK;
}

HRESULT PackYuy2Output(const cv::Mat& image, IMFMediaBuffer* output, const LockedFrame& out)
{
    if (image.type() != CV_8UC3) {
        return E_UNEXPECTED;
    }
    const cv::Mat continuous = image.isContinuous() ? image : image.clone();
    const auto columns = static_cast<std::uint32_t>(continuous.cols);
    const auto rows = static_cast<std::uint32_t>(continuous.rows);
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(columns) * 2;
    const std::uint64_t packedSize = rowBytes * rows;
    if (out.stride >= 0) {
        if (packedSize > BytesFromScanLine0(output, out)) {
            return MF_E_BUFFERTOOSMALL;
        }
        PackBgrToYuy2(continuous.data, out.scanLine0, columns, rows);
        output->SetCurrentLength(static_cast<DWORD>(packedSize));
        return S_OK;
    }
    // Bottom-up rows: scan line 0 is the last row in memory, so the rows are
    // written upwards along the stride, each inside the buffer.
    const std::uint64_t rowStep = static_cast<std::uint64_t>(std::llabs(out.stride));
    if (rowStep < rowBytes || rows > out.height) {
        return MF_E_BUFFERTOOSMALL;
    }
    for (std::uint32_t row = 0; row < rows; ++row) {
        PackBgrToYuy2(continuous.ptr(static_cast<int>(row)), out.scanLine0 - rowStep * row, columns,
                      1);
    }
    output->SetCurrentLength(static_cast<DWORD>(rowStep * rows));
    return S_OK;
}

HRESULT CopyFrameBytes(IMFMediaBuffer* input, const LockedFrame& in, IMFMediaBuffer* output,
                       const LockedFrame& out)
{
    DWORD currentLength = 0;
    DWORD inputMaxLength = 0;
    DWORD outputMaxLength = 0;
    input->GetCurrentLength(&currentLength);
    input->GetMaxLength(&inputMaxLength);
    output->GetMaxLength(&outputMaxLength);
    if (currentLength > inputMaxLength) {
        currentLength = inputMaxLength;
    }
    if (currentLength > outputMaxLength) {
        return MF_E_BUFFERTOOSMALL;
    }
    std::memcpy(out.scanLine0 - OffsetOfScanLine0(out), in.scanLine0 - OffsetOfScanLine0(in),
                currentLength);
    output->SetCurrentLength(currentLength);
    return S_OK;
}
