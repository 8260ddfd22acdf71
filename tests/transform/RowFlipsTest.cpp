// The row-by-row flips give exactly the bytes of OpenCV's own flip, in place.

#include "transform/RowFlips.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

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

class FlipByRowsTest : public ::testing::TestWithParam<Shape> {};

// Odd and even row counts (the middle row of an odd count flips onto
// itself), one row, one column, and a frame size.
TEST_P(FlipByRowsTest, GivesTheBytesOfCvFlipInPlace)
{
    const Shape shape = GetParam();
    for (const int flipCode : {-1, 0, 1, -5, 7}) {
        const cv::Mat original = RandomImage(shape.rows, shape.cols);
        cv::Mat expected;
        cv::flip(original, expected, flipCode);

        cv::Mat image = original.clone();
        const uchar* const pixels = image.data;
        FlipByRows(image, flipCode);
        EXPECT_EQ(image.data, pixels) << flipCode;
        EXPECT_TRUE(SameBytes(image, expected)) << flipCode;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FlipByRowsTest,
                         ::testing::Values(Shape{36, 64}, Shape{37, 63}, Shape{1, 17}, Shape{9, 1},
                                           Shape{720, 1280}));

// Rows with padding (a region of a larger image) are flipped row by row, and
// nothing outside the region changes.
TEST(FlipByRows, RegionOfALargerImage)
{
    for (const int flipCode : {-1, 0, 1}) {
        cv::Mat frame = RandomImage(30, 40);
        const cv::Mat frameBefore = frame.clone();
        const cv::Rect area(3, 4, 25, 21);
        cv::Mat region = frame(area);
        cv::Mat expected;
        cv::flip(region, expected, flipCode);
        FlipByRows(region, flipCode);
        EXPECT_TRUE(SameBytes(region, expected)) << flipCode;
        cv::Mat outside = frame.clone();
        frameBefore(area).copyTo(outside(area));
        EXPECT_TRUE(SameBytes(outside, frameBefore)) << flipCode;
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
