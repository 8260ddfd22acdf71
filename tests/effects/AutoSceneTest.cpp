#include "tests/effects/EffectFixture.h"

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
    for (const bool sourceIsFirst : {true, false}) {
        cv::Mat frame = Plain(64, 48, c.level);
        cv::Mat destination;
        EXPECT_EQ(Run(scene, frame, destination, sourceIsFirst), HandedOn::Source);
        EXPECT_TRUE(destination.empty());
        double low = 0;
        double high = 0;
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
