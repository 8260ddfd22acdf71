// The row-by-row flips give exactly the bytes of OpenCV's own flip, in place,
// with the row mirror of every processor level this machine runs.

#include "transform/RowFlips.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

cv::Mat RandomImage(int rows, int cols, int type = CV_8UC3)
{
    cv::Mat image(rows, cols, type);
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
    return image;
}

bool SameBytes(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct Shape {
    int rows;
    int cols;
};

// The vector forms take blocks of 16 pixels, 48 bytes, two at a time: widths
// below one 16-byte vector (1 to 5 pixels) and one block, around one and two
// pairs of blocks (where the last pair overlaps or a middle is left to the
// scalar form), odd and even, a camera frame, and an odd frame width. Odd row
// counts have a middle row that a half turn mirrors onto itself.
const Shape kShapes[] = {{3, 1},  {2, 2},   {3, 5},   {2, 6},      {3, 15},  {2, 16},
                         {3, 17}, {4, 31},  {3, 32},  {2, 33},     {3, 47},  {2, 48},
                         {3, 49}, {2, 63},  {3, 64},  {2, 65},     {5, 95},  {4, 96},
                         {1, 97}, {37, 63}, {36, 64}, {720, 1280}, {9, 1279}};

class FlipByRowsOnTest : public ::testing::TestWithParam<ProcessorLevel> {};

// The image lies in memory of exactly its size, so that under AddressSanitizer
// a read or write past its last row fails.
TEST_P(FlipByRowsOnTest, GivesTheBytesOfCvFlipInPlace)
{
    for (const Shape& shape : kShapes) {
        for (const int flipCode : {-1, 0, 1, -5, 7}) {
            SCOPED_TRACE(::testing::Message()
                         << shape.rows << "x" << shape.cols << " flip " << flipCode);
            const cv::Mat original = RandomImage(shape.rows, shape.cols);
            cv::Mat expected;
            cv::flip(original, expected, flipCode);

            std::vector<uchar> pixels(original.total() * original.elemSize());
            cv::Mat image(shape.rows, shape.cols, CV_8UC3, pixels.data());
            original.copyTo(image);
            FlipByRowsOn(GetParam(), image, flipCode);
            ASSERT_EQ(image.data, pixels.data());
            ASSERT_TRUE(SameBytes(image, expected));
        }
    }
}

// Rows with padding (a region of a larger image) are flipped row by row, and
// nothing outside the region changes; the regions' widths take the vector
// forms through their blocks and the scalar middle.
TEST_P(FlipByRowsOnTest, RegionOfALargerImage)
{
    for (const cv::Rect area : {cv::Rect(3, 4, 25, 21), cv::Rect(1, 2, 50, 9),
                                cv::Rect(7, 0, 33, 12), cv::Rect(0, 1, 80, 6)}) {
        for (const int flipCode : {-1, 0, 1}) {
            SCOPED_TRACE(::testing::Message() << area << " flip " << flipCode);
            cv::Mat frame = RandomImage(30, 90);
            const cv::Mat frameBefore = frame.clone();
            cv::Mat region = frame(area);
            cv::Mat expected;
            cv::flip(region, expected, flipCode);
            FlipByRowsOn(GetParam(), region, flipCode);
            ASSERT_TRUE(SameBytes(region, expected));
            cv::Mat outside = frame.clone();
            frameBefore(area).copyTo(outside(area));
            ASSERT_TRUE(SameBytes(outside, frameBefore));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevelThisProcessorRuns, FlipByRowsOnTest,
                         ::testing::ValuesIn(SupportedProcessorLevels()),
                         [](const ::testing::TestParamInfo<ProcessorLevel>& info) {
                             return ProcessorLevelName(info.param);
                         });

// The frame path's entry, with the fastest level.
TEST(FlipByRows, GivesTheBytesOfCvFlipInPlace)
{
    for (const int flipCode : {-1, 0, 1}) {
        const cv::Mat original = RandomImage(37, 641);
        cv::Mat expected;
        cv::flip(original, expected, flipCode);
        cv::Mat image = original.clone();
        FlipByRows(image, flipCode);
        EXPECT_TRUE(SameBytes(image, expected)) << flipCode;
    }
}

// Only a plug-in could leave an image of another element type; it is flipped
// all the same.
TEST(FlipByRows, OtherElementTypesAreFlippedToo)
{
    const cv::Mat original = RandomImage(6, 8, CV_8UC4);
    cv::Mat image = original.clone();
    cv::Mat expected;
    cv::flip(original, expected, 0);
    FlipByRows(image, 0);
    EXPECT_TRUE(SameBytes(image, expected));
}

}  // namespace
