#include "transform/RowFlips.h"

#include <libyuv/planar_functions.h>

#include <cstring>

// The image has just been written from its first row to its last (by the
// decoder or a plug-in), so most of it has left the processor's caches and
// its last rows are the freshest. Each flip reads it as one continuous
// stream, which the processor fetches ahead of the reads in either
// direction, rather than jumping back at every row: a mirror reads each row
// from its end, so it goes from the last row up; the other flips read rows
// forwards, so they go from the first row down.

namespace {

bool SharesMemory(const cv::Mat& a, const cv::Mat& b)
{
    return a.datastart < b.dataend && b.datastart < a.dataend;
}

bool CanTake(const cv::Mat& spare, const cv::Mat& image)
{
    return spare.size() == image.size() && spare.type() == image.type() &&
           !SharesMemory(spare, image);
}

void MirrorRow(const uchar* from, uchar* to, int width)
{
    const int bytes = width * 3;
    libyuv::RGB24Mirror(from, bytes, to, bytes, width, 1);
}

// Writes row `row` of the flipped image to `to`, from the row of `image` that
// goes there.
void FlipRow(const cv::Mat& image, int row, uchar* to, int flipCode)
{
    const int from = flipCode == 1 ? row : image.rows - 1 - row;
    if (flipCode == 0) {
        std::memcpy(to, image.ptr(from), image.cols * image.elemSize());
    } else {
        MirrorRow(image.ptr(from), to, image.cols);
    }
}

// Upside down: the rows read forwards from the first.
void FlipUpsideDownInto(const cv::Mat& image, cv::Mat& spare)
{
    for (int row = image.rows - 1; row >= 0; --row) {
        FlipRow(image, row, spare.ptr(row), 0);
    }
}

// A half turn: the rows mirrored from the last.
void TurnInto(const cv::Mat& image, cv::Mat& spare)
{
    for (int row = 0; row < image.rows; ++row) {
        FlipRow(image, row, spare.ptr(row), -1);
    }
}

// The mirror works in place, row by row from the last, through one row of
// scratch that stays in the processor's nearest cache: cheaper than writing a
// second image.
void MirrorInPlace(cv::Mat& image)
{
    const std::size_t rowBytes = image.cols * image.elemSize();
    cv::AutoBuffer<uchar> scratch(rowBytes);
    for (int row = image.rows - 1; row >= 0; --row) {
        MirrorRow(image.ptr(row), scratch.data(), image.cols);
        std::memcpy(image.ptr(row), scratch.data(), rowBytes);
    }
}

// Rows are taken in pairs from both ends through one row of scratch, so that
// no row is overwritten before it has been read.
void SwapRowsInPlace(cv::Mat& image, int flipCode)
{
    const std::size_t rowBytes = image.cols * image.elemSize();
    cv::AutoBuffer<uchar> scratch(rowBytes);
    for (int top = 0, bottom = image.rows - 1; top <= bottom; ++top, --bottom) {
        FlipRow(image, bottom, scratch.data(), flipCode);
        if (top != bottom) {
            FlipRow(image, top, image.ptr(top), flipCode);
        }
        std::memcpy(image.ptr(bottom), scratch.data(), rowBytes);
    }
}

}  // namespace

cv::Mat FlipByRows(cv::Mat& image, cv::Mat& spare, int flipCode)
{
    // Only a plug-in could leave another element type; OpenCV flips it.
    if (image.type() != CV_8UC3 || image.empty()) {
        cv::flip(image, image, flipCode);
        return image;
    }
    if (flipCode > 0) {
        MirrorInPlace(image);
        return image;
    }
    if (!CanTake(spare, image)) {
        SwapRowsInPlace(image, flipCode < 0 ? -1 : 0);
        return image;
    }
    if (flipCode == 0) {
        FlipUpsideDownInto(image, spare);
    } else {
        TurnInto(image, spare);
    }
    return spare;
}
