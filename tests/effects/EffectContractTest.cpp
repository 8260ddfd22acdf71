/*
 * Holds four plug-in libraries to one set of rules, with each test repeated per library name. The
 * fixture loads the named library and prepares settings and a record. The tests then pass images
 * or pointers a plug-in cannot use and check that the source is unchanged and still the one handed
 * on.
 */
#include "tests/effects/EffectFixture.h"

#include "diagnostics/MemorySink.h"

#include <memory>
#include <string>

namespace {

// What every plug-in does with input it cannot work with: the source goes on
// as it came, nothing is thrown.
class EffectContractTest : public EffectTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        effect_ = Load(GetParam());
        ASSERT_NE(effect_, nullptr);
        // With a correction, upscaling and a face item requested, an unchanged image cannot be put
        // down to settings that ask for nothing.
        settings_.ulAutoScene_BacklightWDR_Status = 1;
        record_.upscale = true;
        record_.pluginItemsA.push_back(PluginItem{});
    }
    Transform* effect_ = nullptr;
};

TEST_P(EffectContractTest, UnusableImagesGoOnUnchanged)
{
    // An empty image, one with a single channel and one with 16 bits per channel.
    for (cv::Mat frame : {cv::Mat(), cv::Mat(48, 64, CV_8UC1, cv::Scalar(9)),
                          cv::Mat(48, 64, CV_16UC3, cv::Scalar::all(9))}) {
        const cv::Mat before = frame.clone();
        cv::Mat destination;
        EXPECT_EQ(Run(effect_, frame, destination), HandedOn::Source);
        EXPECT_TRUE(Same(frame, before));
    }
}

TEST_P(EffectContractTest, MissingRecordsAndFlagAreSurvived)
{
    cv::Mat frame = Plain(64, 48, 50);
    const cv::Mat before = frame.clone();
    cv::Mat destination;
    bool swap = true;
    // Without a flag the plug-in can only report through its result, which must not be 0.
    EXPECT_NE(effect_->processFrame(frame, destination, &settings_, &record_, nullptr), 0);
    EXPECT_NE(effect_->processFrame(frame, destination, nullptr, nullptr, &swap), 0);
    EXPECT_FALSE(swap);  // the source goes on
    EXPECT_TRUE(Same(frame, before));
}

TEST_P(EffectContractTest, LoggingCanBeGivenAndTakenAway)
{
    EXPECT_EQ(effect_->initLogging(veyra::Severity::Debug, std::make_shared<veyra::MemorySink>()),
              0);
    EXPECT_EQ(effect_->initLogging(veyra::Severity::Debug, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Plugins, EffectContractTest,
                         ::testing::Values("FaceDetectDLL.dll", "AutoFramingDLL.dll",
                                           "AutoScene.dll", "ImageScalingDLL.dll"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "AutoScene.dll" becomes "AutoScene".
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
