#include "transform/RowFlips.h"

#include <libyuv/planar_functions.h>

#include <cstring>

// Every flip works in place, through one row of scratch that stays in the
// processor's nearest cache: the image itself is the only frame-sized memory
// it touches. Writing the result into the other work image instead costs a
// second frame's worth of memory traffic, which is most of a flip's cost once
// the image has left the caches.
//
// The image has just been written from its first row to its last (by the
// decoder or a plug-in), so its last rows are the freshest. A mirror reads
// each row from its end, so it goes from the last row up, one continuous
// stream that the processor fetches ahead of the reads.

namespace {

void MirrorRow(const uchar* from, uchar* to, int width)
{
    const int bytes = width * 3;
    libyuv::RGB24Mirror(from, bytes, to, bytes, width, 1);
}

// Writes row `row` of the image turned upside down (flipCode 0) or by a half
// turn (negative) to `to`, from the row of `image` that goes there.
void FlipRow(const cv::Mat& image, int row, uchar* to, int flipCode)
{
    const int from = image.rows - 1 - row;
    if (flipCode == 0) {
        std::memcpy(to, image.ptr(from), image.cols * image.elemSize());
    } else {
        MirrorRow(image.ptr(from), to, image.cols);
    }
}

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

void FlipByRows(cv::Mat& image, int flipCode)
{
    // Only a plug-in could leave another element type; OpenCV flips it.
    if (image.type() != CV_8UC3 || image.empty()) {
        cv::flip(image, image, flipCode);
    } else if (flipCode > 0) {
        MirrorInPlace(image);
    } else {
        SwapRowsInPlace(image, flipCode < 0 ? -1 : 0);
    }
}
