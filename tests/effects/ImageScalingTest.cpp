/*
 * Runs the scaling plug-in with the record's upscale flag off and on, and checks which image is
 * handed on. The destination is written only when upscaling is asked for and the frame is not yet
 * 1920x1080; otherwise it stays empty and the source goes on.
 */
#include "tests/effects/EffectFixture.h"

namespace {

class ImageScalingTest : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        scaling_ = Load("ImageScalingDLL.dll");
        ASSERT_NE(scaling_, nullptr);
    }
    Transform* scaling_ = nullptr;
};

TEST_F(ImageScalingTest, WithoutUpscalingTheSourceGoesOn)
{
    record_.upscale = false;
    cv::Mat frame = Plain(64, 36, 77);
    cv::Mat destination;
    EXPECT_EQ(Run(scaling_, frame, destination), HandedOn::Source);
    // The source must go on whichever place it has on entry.
    EXPECT_EQ(Run(scaling_, frame, destination, false), HandedOn::Source);
    EXPECT_TRUE(destination.empty());
}

TEST_F(ImageScalingTest, UpscalingWritesFullHdIntoTheDestination)
{
    record_.upscale = true;
    cv::Mat frame = Plain(128, 72, 0);
    frame(cv::Rect(0, 0, 64, 72)).setTo(cv::Scalar(0, 0, 255));
    const cv::Mat before = frame.clone();
    cv::Mat destination;
    EXPECT_EQ(Run(scaling_, frame, destination), HandedOn::Destination);
    EXPECT_TRUE(Same(frame, before));
    ASSERT_EQ(destination.size(), cv::Size(1920, 1080));
    EXPECT_EQ(destination.type(), CV_8UC3);
    // The left half red, the right half black, as in the source.
    EXPECT_EQ(destination.at<cv::Vec3b>(540, 100), cv::Vec3b(0, 0, 255));
    // Both sides grow by 15, so the colour edge moves from x = 64 to 960, and columns 100 and 1800
    // lie far from any blending there.
    EXPECT_EQ(destination.at<cv::Vec3b>(540, 1800), cv::Vec3b(0, 0, 0));
}

TEST_F(ImageScalingTest, FullHdAlreadyGoesOnAsItIs)
{
    record_.upscale = true;
    cv::Mat frame = Plain(1920, 1080, 5);
    cv::Mat destination;
    EXPECT_EQ(Run(scaling_, frame, destination), HandedOn::Source);
    EXPECT_TRUE(destination.empty());
}

}  // namespace
