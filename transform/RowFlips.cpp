#include "transform/RowFlips.h"

#include <libyuv/planar_functions.h>

#include <cstring>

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

void FlipIntoSpare(const cv::Mat& image, cv::Mat& spare, int flipCode)
{
    for (int row = 0; row < image.rows; ++row) {
        FlipRow(image, row, spare.ptr(row), flipCode);
    }
}

// Rows are taken in pairs from both ends (one pair of rows for the mirror
// alone), through one row of scratch, so that no row is overwritten before it
// has been read.
void FlipInPlace(cv::Mat& image, int flipCode)
{
    const std::size_t rowBytes = image.cols * image.elemSize();
    cv::AutoBuffer<uchar> scratch(rowBytes);
    if (flipCode == 1) {
        for (int row = 0; row < image.rows; ++row) {
            MirrorRow(image.ptr(row), scratch.data(), image.cols);
            std::memcpy(image.ptr(row), scratch.data(), rowBytes);
        }
        return;
    }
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
    if (flipCode > 0) {
        flipCode = 1;
    } else if (flipCode < 0) {
        flipCode = -1;
    }
    // Only a plug-in could leave another element type; OpenCV flips it.
    if (image.type() != CV_8UC3 || image.empty()) {
        cv::flip(image, image, flipCode);
        return image;
    }
    if (CanTake(spare, image)) {
        FlipIntoSpare(image, spare, flipCode);
        return spare;
    }
    FlipInPlace(image, flipCode);
    return image;
}
