// The row-by-row flips give exactly the bytes of OpenCV's own flip, whether the
// result goes into the spare image or stays in place.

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
TEST_P(FlipByRowsTest, GivesTheBytesOfCvFlipIntoTheSpareAndInPlace)
{
    const Shape shape = GetParam();
    for (const int flipCode : {-1, 0, 1, -5, 7}) {
        const cv::Mat original = RandomImage(shape.rows, shape.cols);
        cv::Mat expected;
        cv::flip(original, expected, flipCode);

        cv::Mat image = original.clone();
        cv::Mat spare(shape.rows, shape.cols, CV_8UC3);
        const cv::Mat withSpare = FlipByRows(image, spare, flipCode);
        EXPECT_TRUE(SameBytes(withSpare, expected)) << flipCode;
        if (flipCode > 0) {
            EXPECT_EQ(withSpare.data, image.data) << "the mirror works in place";
        } else {
            EXPECT_EQ(withSpare.data, spare.data) << flipCode;
            EXPECT_TRUE(SameBytes(image, original)) << "the source stays as it was";
        }

        image = original.clone();
        cv::Mat unfitting(shape.rows + 1, shape.cols, CV_8UC3);
        const cv::Mat inPlace = FlipByRows(image, unfitting, flipCode);
        EXPECT_EQ(inPlace.data, image.data) << flipCode;
        EXPECT_TRUE(SameBytes(inPlace, expected)) << flipCode;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FlipByRowsTest,
                         ::testing::Values(Shape{36, 64}, Shape{37, 63}, Shape{1, 17}, Shape{9, 1},
                                           Shape{720, 1280}));

// A spare that would overlap the image, or has another type, is not written:
// the flip then happens in place too.
TEST(FlipByRows, SpareSharingTheImagesMemoryIsLeftAlone)
{
    const cv::Mat original = RandomImage(10, 12);
    cv::Mat expected;
    cv::flip(original, expected, -1);

    cv::Mat image = original.clone();
    cv::Mat sameImage = image;
    EXPECT_EQ(FlipByRows(image, sameImage, -1).data, image.data);
    EXPECT_TRUE(SameBytes(image, expected));

    cv::Mat whole = RandomImage(20, 12);
    cv::Mat upper = whole.rowRange(0, 10);
    cv::Mat overlapping = whole.rowRange(5, 15);
    const cv::Mat upperBefore = upper.clone();
    const cv::Mat flipped = FlipByRows(upper, overlapping, 0);
    EXPECT_EQ(flipped.data, upper.data);
    cv::flip(upperBefore, expected, 0);
    EXPECT_TRUE(SameBytes(flipped, expected));

    image = original.clone();
    cv::Mat grey(10, 12, CV_8UC1);
    EXPECT_EQ(FlipByRows(image, grey, 0).data, image.data);
    cv::flip(original, expected, 0);
    EXPECT_TRUE(SameBytes(image, expected));
}

// Rows with padding (a region of a larger image) are flipped row by row too.
TEST(FlipByRows, RegionOfALargerImage)
{
    cv::Mat frame = RandomImage(30, 40);
    cv::Mat region = frame(cv::Rect(3, 4, 25, 21));
    for (const int flipCode : {-1, 0, 1}) {
        cv::Mat expected;
        cv::flip(region, expected, flipCode);
        cv::Mat unfitting;
        const cv::Mat flipped = FlipByRows(region, unfitting, flipCode);
        EXPECT_TRUE(SameBytes(flipped, expected)) << flipCode;
    }
}

// Only a plug-in could leave an image of another element type; it is flipped
// all the same.
TEST(FlipByRows, OtherElementTypesAreFlippedToo)
{
    const cv::Mat original = RandomImage(6, 8, CV_8UC4);
    cv::Mat image = original.clone();
    cv::Mat spare(6, 8, CV_8UC4);
    cv::Mat expected;
    cv::flip(original, expected, 0);
    EXPECT_TRUE(SameBytes(FlipByRows(image, spare, 0), expected));
}

}  // namespace
