#include "transform/FrameBuffers.h"

#include "platform/mf/Errors.h"
#include "transform/Yuy2Packing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace {

// The distance between rows without its direction. Negating after the conversion to unsigned
// avoids signed overflow: a stride of -1280 gives 1280.
std::uint64_t RowStep(const LockedFrame& frame)
{
    return frame.stride < 0 ? 0 - static_cast<std::uint64_t>(frame.stride)
                            : static_cast<std::uint64_t>(frame.stride);
}

// Where scan line 0 lies in the memory, or none when it lies outside.
bool OffsetOfScanLine0(const LockedFrame& frame, std::uint64_t& offset)
{
    if (frame.scanLine0 < frame.memory || frame.scanLine0 > frame.memory + frame.memoryLength) {
        return false;
    }
    offset = static_cast<std::uint64_t>(frame.scanLine0 - frame.memory);
    return true;
}

// Whether `rows` rows of `rowBytes` each, walked from scan line 0 along the
// stride, all lie inside the memory.
bool RowsInside(const LockedFrame& frame, std::uint64_t rows, std::uint64_t rowBytes)
{
    std::uint64_t offset = 0;
    // Returns before rows - 1 below could wrap around.
    if (rows == 0) {
        return true;
    }
    // A step shorter than a row would make neighbouring rows overlap.
    if (!OffsetOfScanLine0(frame, offset) || RowStep(frame) < rowBytes) {
        return false;
    }
    // Distance between the first and last row starts. The last row needs only rowBytes, not a full
    // step, so trailing padding may be absent.
    const std::uint64_t span = RowStep(frame) * (rows - 1);
    if (frame.stride >= 0) {
        return offset + span + rowBytes <= frame.memoryLength;
    }
    return span <= offset && offset + rowBytes <= frame.memoryLength;
}

// A failed query counts as zero capacity, so a frame with any bytes is then refused.
DWORD MaxLength(IMFMediaBuffer* buffer)
{
    DWORD maxLength = 0;
    return SUCCEEDED(buffer->GetMaxLength(&maxLength)) ? maxLength : 0;
}

}  // namespace

DWORD BytesFromScanLine0(const LockedFrame& frame)
{
    std::uint64_t offset = 0;
    return OffsetOfScanLine0(frame, offset) ? static_cast<DWORD>(frame.memoryLength - offset) : 0;
}

HRESULT ConvertYuy2ToBgr(const LockedFrame& frame, DWORD width, DWORD height, cv::Mat& bgr)
{
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 2;
    // RowsInside accepts zero rows, so an empty frame is refused separately; height - 1 below
    // relies on that.
    if (height == 0 || !RowsInside(frame, height, rowBytes)) {
        return MF_E_BUFFERTOOSMALL;
    }
    const int rows = static_cast<int>(height);
    const int columns = static_cast<int>(width);
    const std::uint64_t rowStep = RowStep(frame);
    if (frame.stride >= 0) {
        const cv::Mat yuy2(rows, columns, CV_8UC2, frame.scanLine0, rowStep);
        cv::cvtColor(yuy2, bgr, cv::COLOR_YUV2BGR_YUY2);
        return S_OK;
    }
    // Bottom-up rows: convert as they lie in memory, then turn the image upright.
    BYTE* const lowestRow = frame.scanLine0 - rowStep * (height - 1);
    const cv::Mat yuy2(rows, columns, CV_8UC2, lowestRow, rowStep);
    cv::cvtColor(yuy2, bgr, cv::COLOR_YUV2BGR_YUY2);
    cv::flip(bgr, bgr, 0);
    return S_OK;
}

HRESULT PackYuy2Output(const cv::Mat& image, IMFMediaBuffer* output, const LockedFrame& out)
{
    if (image.type() != CV_8UC3) {
        return E_UNEXPECTED;
    }
    // The packer is given no row step for its source, so the pixels must lie without gaps; an
    // image with padded rows is cloned into a compact one.
    const cv::Mat continuous = image.isContinuous() ? image : image.clone();
    const auto columns = static_cast<std::uint32_t>(continuous.cols);
    const auto rows = static_cast<std::uint32_t>(continuous.rows);
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(columns) * 2;
    const std::uint64_t packedSize = rowBytes * rows;
    if (packedSize > MaxLength(output)) {
        return MF_E_BUFFERTOOSMALL;
    }
    if (out.stride >= 0) {
        if (packedSize > BytesFromScanLine0(out)) {
            return MF_E_BUFFERTOOSMALL;
        }
        PackBgrToYuy2(continuous.data, out.scanLine0, columns, rows);
        output->SetCurrentLength(static_cast<DWORD>(packedSize));
        return S_OK;
    }
    // Bottom-up rows: scan line 0 is the last row in memory, so the rows are
    // written upwards along the stride, each inside the buffer.
    if (!RowsInside(out, rows, rowBytes)) {
        return MF_E_BUFFERTOOSMALL;
    }
    const std::uint64_t rowStep = RowStep(out);
    for (std::uint32_t row = 0; row < rows; ++row) {
        // One row per call, since the packer writes its rows forwards and these have to go to
        // falling addresses.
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
    input->GetCurrentLength(&currentLength);
    // Limits the count to the locked memory when the buffer reports a longer current length.
    const DWORD count = std::min(currentLength, in.memoryLength);
    if (count > out.memoryLength || count > MaxLength(output)) {
        return MF_E_BUFFERTOOSMALL;
    }
    // memcpy needs separate memory; PassFrameUnchanged calls this only when input and output are
    // different buffers.
    std::memcpy(out.memory, in.memory, count);
    output->SetCurrentLength(count);
    return S_OK;
}
