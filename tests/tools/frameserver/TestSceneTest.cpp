// The built-in scene has to give every effect something to act on.

#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/TestScene.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <vector>

namespace {

using veyra::frameserver::DrawScene;
using veyra::frameserver::FaceBounds;
using veyra::frameserver::kScenePeriod;

// Draws the built-in scene and judges it by its pixels. At each camera size, frames spread over
// one period go through JPEG and back before the cascade at this path searches them, and its hit
// is compared with FaceBounds; frame 0 is also measured for a bright window and a dark corner.
// Tests at small sizes cover movement, the period and the caller's image. The cascade file has to
// be installed, or the face test ends at its load.
constexpr const char* kCascade =
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

struct Size {
    int width;
    int height;
};

class SceneAtSize : public ::testing::TestWithParam<Size> {};

// The frames the face-detection effect sees have gone through the camera's
// JPEG encoding and the transform's decoding.
TEST_P(SceneAtSize, ShowsAFaceTheFrontalFaceCascadeFinds)
{
    cv::CascadeClassifier cascade;
    ASSERT_TRUE(cascade.load(kCascade));
    const Size size = GetParam();
    veyra::frameserver::JpegEncoder encoder;
    cv::Mat scene, decoded, gray;
    std::vector<std::uint8_t> jpeg;
    // The step is an integer division, so a kScenePeriod below 12 would make it 0 and the loop
    // would not end.
    for (std::uint32_t frame = 0; frame < kScenePeriod; frame += kScenePeriod / 12) {
        DrawScene(frame, size.width, size.height, scene);
        ASSERT_TRUE(encoder.Encode(scene, jpeg));
        ASSERT_TRUE(veyra::frameserver::DecodeJpeg(jpeg, decoded));
        cv::cvtColor(decoded, gray, cv::COLOR_BGR2GRAY);
        std::vector<cv::Rect> faces;
        cascade.detectMultiScale(gray, faces, 1.1, 3, 0, cv::Size(30, 30));
        ASSERT_EQ(faces.size(), 1u) << "frame " << frame;
        const cv::Rect bounds = FaceBounds(frame, size.width, size.height);
        // Nine tenths of the hit must lie inside FaceBounds, and the hit must cover at least a
        // quarter of that area, so a small find on part of the face does not pass.
        EXPECT_GE((faces[0] & bounds).area(), faces[0].area() * 9 / 10) << "frame " << frame;
        EXPECT_GE(faces[0].area(), bounds.area() / 4) << "frame " << frame;
    }
}

TEST_P(SceneAtSize, HasABacklightAndADarkCorner)
{
    const Size size = GetParam();
    cv::Mat scene, gray;
    DrawScene(0, size.width, size.height, scene);
    cv::cvtColor(scene, gray, cv::COLOR_BGR2GRAY);
    // Both rectangles scale with the frame and are cut to whole pixels: with 480 rows the window
    // starts at row 38 (0.08 * 480 = 38.4).
    const cv::Rect window(int(0.70 * size.width), int(0.08 * size.height), int(0.2 * size.width),
                          int(0.15 * size.height));
    const cv::Rect corner(0, int(0.85 * size.height), int(0.2 * size.width),
                          int(0.15 * size.height));
    EXPECT_GT(cv::mean(gray(window))[0], 235.0);
    EXPECT_LT(cv::mean(gray(corner))[0], 30.0);
}

INSTANTIATE_TEST_SUITE_P(CameraSizes, SceneAtSize,
                         ::testing::Values(Size{640, 480}, Size{1280, 720}, Size{1920, 1080}));

TEST(Scene, MovesFromFrameToFrameAndRepeats)
{
    cv::Mat first, next, again;
    DrawScene(0, 320, 240, first);
    DrawScene(1, 320, 240, next);
    DrawScene(kScenePeriod, 320, 240, again);
    EXPECT_GT(cv::norm(first, next, cv::NORM_L1), 0.0);
    // An L1 norm of 0 means that no pixel differs at all.
    EXPECT_EQ(cv::norm(first, again, cv::NORM_L1), 0.0);
    EXPECT_NE(FaceBounds(0, 320, 240), FaceBounds(kScenePeriod / 4, 320, 240));
}

TEST(Scene, KeepsTheImageItIsGivenWhenItsSizeFits)
{
    cv::Mat image(240, 320, CV_8UC3);
    const std::uint8_t* pixels = image.data;
    DrawScene(3, 320, 240, image);
    // The same data pointer shows that the pixels were drawn into the buffer passed in.
    EXPECT_EQ(image.data, pixels);
    DrawScene(3, 160, 120, image);
    EXPECT_EQ(image.cols, 160);
    EXPECT_EQ(image.rows, 120);
}

}  // namespace
