/*
 * Checks that the scene plug-in corrects brightness within the source image, hands that image on
 * and leaves the destination empty. The parameterised cases send evenly grey frames through all
 * four combinations of the two settings and bound the level that comes out. A further test sends
 * mixed bytes through to show that a result depends on the value alone, not on its place in the
 * image.
 */
#include "tests/effects/EffectFixture.h"

#include <algorithm>
#include <iterator>

namespace {

struct SceneCase {
    const char* what;
    bool backlight;
    bool lowlight;
    int level;
    int expectedMin;  // the level afterwards lies within these bounds
    int expectedMax;
};

class AutoSceneTest : public EffectTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(AutoSceneTest, WorksInTheSourceAndHandsItOn)
{
    const SceneCase& c = GetParam();
    Transform* scene = Load("AutoScene.dll");
    ASSERT_NE(scene, nullptr);
    settings_.ulAutoScene_BacklightWDR_Status = c.backlight ? 1 : 0;
    settings_.ulAutoScene_LowlightImprovement_Status = c.lowlight ? 1 : 0;
    // Both positions of the source are tried with a fresh frame each, since the plug-in changes
    // the frame it is given.
    for (const bool sourceIsFirst : {true, false}) {
        cv::Mat frame = Plain(64, 48, c.level);
        cv::Mat destination;
        EXPECT_EQ(Run(scene, frame, destination, sourceIsFirst), HandedOn::Source);
        EXPECT_TRUE(destination.empty());
        double low = 0;
        double high = 0;
        // minMaxLoc takes single-channel images only, so the three channels are viewed as one wide
        // row. Equal extremes then prove that no channel of any pixel differs.
        cv::minMaxLoc(frame.reshape(1), &low, &high);
        EXPECT_EQ(low, high) << c.what;  // the whole frame alike
        EXPECT_GE(high, c.expectedMin) << c.what;
        EXPECT_LE(high, c.expectedMax) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, AutoSceneTest,
    ::testing::Values(SceneCase{"both off", false, false, 30, 30, 30},
                      SceneCase{"dark frame brightened", false, true, 30, 75, 110},
                      SceneCase{"bright frame kept", false, true, 200, 200, 200},
                      SceneCase{"shadows lifted", true, false, 40, 60, 80},
                      SceneCase{"black stays black", true, false, 0, 0, 0},
                      SceneCase{"white stays white", true, false, 255, 255, 255},
                      SceneCase{"dark frame lifted and brightened", true, true, 30, 110, 160}));

}  // namespace

namespace {

// Every byte value, at every place a row can put it: the table maps a value to
// the same value wherever it stands, in a whole frame or in the rows of a
// region of one, and keeps the order of values.
TEST_F(EffectTest, AutoSceneMapsEachValueAlikeEverywhere)
{
    Transform* scene = Load("AutoScene.dll");
    ASSERT_NE(scene, nullptr);
    settings_.ulAutoScene_BacklightWDR_Status = 1;
    settings_.ulAutoScene_LowlightImprovement_Status = 1;
    cv::Mat values(37, 59, CV_8UC3);  // odd sizes: rows end inside an eight-byte run
    for (int row = 0; row < values.rows; ++row) {
        for (int column = 0; column < values.cols * 3; ++column) {
            // Because 7 has no common factor with 256, the 177 bytes of a row are all different,
            // and the shift of 131 lets the first two rows together cover all 256 values. No entry
            // of `mapped` can stay at -1.
            values.ptr(row)[column] = static_cast<uchar>((row * 131 + column * 7) % 256);
        }
    }
    cv::Mat frame(41, 67, CV_8UC3, cv::Scalar::all(60));
    // Shares its pixels with `frame`, so its rows are 177 bytes long but start 201 bytes apart.
    // Code that took the image for one unbroken block would go wrong here.
    cv::Mat region = frame(cv::Rect(3, 2, values.cols, values.rows));
    values.copyTo(region);
    cv::Mat whole = values.clone();
    cv::Mat destination;
    ASSERT_EQ(Run(scene, whole, destination), HandedOn::Source);
    ASSERT_EQ(Run(scene, region, destination), HandedOn::Source);

    int mapped[256];
    std::fill(std::begin(mapped), std::end(mapped), -1);
    for (const cv::Mat* result : {&whole, &region}) {
        for (int row = 0; row < values.rows; ++row) {
            for (int column = 0; column < values.cols * 3; ++column) {
                const int value = values.ptr(row)[column];
                const int to = result->ptr(row)[column];
                // The first sighting fixes the mapping. Every later one, in either image, must
                // agree with it.
                if (mapped[value] < 0) {
                    mapped[value] = to;
                }
                ASSERT_EQ(to, mapped[value]) << "value " << value << " at " << row << "," << column;
            }
        }
    }
    for (int value = 1; value < 256; ++value) {
        EXPECT_GE(mapped[value], mapped[value - 1]) << value;
    }
    EXPECT_EQ(mapped[0], 0);
}

}  // namespace
