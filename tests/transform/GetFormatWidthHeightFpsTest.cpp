// Reading the subtype, frame size and whole frame rate of a type.

#include "tests/transform/CameraFixture.h"
#include "transform/MediaTypeFormat.h"

#include <gmock/gmock.h>

namespace {

// A frame rate as the media type stores it, with the whole rate expected from it.
struct RateCase {
    UINT32 numerator;
    UINT32 denominator;
    UINT32 fps;
};

// GoogleTest finds this by overload and prints the ratio of a failing case instead of its raw
// bytes.
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.numerator << "/" << c.denominator;
}

class WholeRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(WholeRateTest, DropsTheRemainder)
{
    const RateCase& c = GetParam();
    const ComPtr<IMFMediaType> type = MakeType(Yuy2(1280, 720, c.numerator, c.denominator));
    FormatWidthHeightFps format;
    ASSERT_EQ(GetFormatWidthHeightFps(type.Get(), format), S_OK);
    EXPECT_EQ(format.subtype, MFVideoFormat_YUY2);
    EXPECT_EQ(format.width, 1280u);
    EXPECT_EQ(format.height, 720u);
    EXPECT_EQ(format.fps, c.fps);
}

// 30000/1001 is about 29.97 and gives 29, so the rate is cut and not rounded; a zero denominator
// gives 0 instead of a division.
INSTANTIATE_TEST_SUITE_P(Rates, WholeRateTest,
                         ::testing::Values(RateCase{30, 1, 30}, RateCase{60, 2, 30},
                                           RateCase{59, 2, 29}, RateCase{30000, 1001, 29},
                                           RateCase{15, 0, 0}));

TEST_F(Mft0Test, NullArgumentsAreRefused)
{
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_MJPG, 640, 480);
    GUID subtype{};
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 fps = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetFormatWidthHeightFps(nullptr, &subtype, &width, &height, &fps), E_INVALIDARG);
    EXPECT_EQ(GetFormatWidthHeightFps(type.Get(), nullptr, &width, &height, &fps), E_INVALIDARG);
    EXPECT_EQ(GetFormatWidthHeightFps(type.Get(), &subtype, nullptr, &height, &fps), E_INVALIDARG);
    EXPECT_EQ(GetFormatWidthHeightFps(type.Get(), &subtype, &width, nullptr, &fps), E_INVALIDARG);
    EXPECT_EQ(GetFormatWidthHeightFps(type.Get(), &subtype, &width, &height, nullptr),
              E_INVALIDARG);
    // 80070057 is E_INVALIDARG. The output of all five calls is captured together, so this checks
    // the first line only; the log count below covers the rest.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                ::testing::StartsWith("HR=80070057 File: Mft0 Ln:  "));
    EXPECT_EQ(log_->count("HR=80070057"), 5u);
    EXPECT_EQ(width, 0u);
}

TEST_F(Mft0Test, MissingFrameRateLeavesTheSizeRead)
{
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_YUY2, 640, 480);
    type->DeleteItem(MF_MT_FRAME_RATE);
    FormatWidthHeightFps format;
    // A value the type does not contain, so that the check below shows the rate was left alone.
    format.fps = 99;
    // Size and rate are separate attributes: the size has already been stored when the rate turns
    // out to be missing.
    EXPECT_EQ(GetFormatWidthHeightFps(type.Get(), format), MF_E_ATTRIBUTENOTFOUND);
    EXPECT_EQ(format.width, 640u);
    EXPECT_EQ(format.height, 480u);
    EXPECT_EQ(format.fps, 99u);
    EXPECT_TRUE(log_->contains("HR=c00d36e6"));
}

TEST_F(Mft0Test, MissingSubtypeOrSizeIsReported)
{
    // Each pass removes one attribute from a fresh type. The width stays 0 in both, so a missing
    // subtype also keeps the size from being delivered.
    for (const GUID& key : {MF_MT_SUBTYPE, MF_MT_FRAME_SIZE}) {
        const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_YUY2, 640, 480);
        type->DeleteItem(key);
        FormatWidthHeightFps format;
        EXPECT_EQ(GetFormatWidthHeightFps(type.Get(), format), MF_E_ATTRIBUTENOTFOUND);
        EXPECT_EQ(format.width, 0u);
    }
    EXPECT_EQ(log_->count("HR=c00d36e6"), 2u);
}

}  // namespace
