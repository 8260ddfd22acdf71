// The four stage statistics that every ProcessOutput adds for the previous call.

#include "tests/transform/Mft0Fixture.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::int64_t kMs = 1000000;

struct Line {
    std::string name;
    std::string value;
    std::int32_t kind;
};

Line LineAt(const CMft0& mft, std::size_t index)
{
    const OverlayItem& item = Mft0TestPeer::Frame(mft).overlayItems.at(index);
    return {std::get<0>(item), std::get<std::string>(std::get<1>(item)), std::get<2>(item)};
}

class StageStatisticsTest : public Mft0Test {
protected:
    // One ProcessOutput after the previous call left the given stamps.
    void CallAfter(const Mft0TestPeer::Stamps& stamps)
    {
        Mft0TestPeer::SetStamps(*mft_, stamps);
        Call();
    }
    void Call()
    {
        MFT_OUTPUT_DATA_BUFFER output{};
        DWORD status = 0;
        transform_->ProcessOutput(0, 1, &output, &status);
    }
    // A previous call of `frameMs` whose other stages took 1, 2 and 3 ms.
    static Mft0TestPeer::Stamps FrameOf(double frameMs)
    {
        const std::int64_t start = 1000 * kMs;
        return {start, start + 1 * kMs, start + 3 * kMs, start + 6 * kMs,
                start + static_cast<std::int64_t>(frameMs * kMs)};
    }
};

TEST_F(StageStatisticsTest, FirstCallAddsNoLinesLaterCallsAddFourInOrder)
{
    Call();
    EXPECT_TRUE(Mft0TestPeer::Frame(*mft_).overlayItems.empty());
    CallAfter(FrameOf(12.0));
    ASSERT_EQ(Mft0TestPeer::Frame(*mft_).overlayItems.size(), 4u);
    const char* names[] = {"Frame Dur", "Before transform Dur", "Transform Dur", "Compress Dur"};
    const char* values[] = {"12.00, 12.00(1)", "1.00, 1.00(1)", "2.00, 2.00(1)", "3.00, 3.00(1)"};
    for (std::size_t i = 0; i < 4; ++i) {
        const Line line = LineAt(*mft_, i);
        EXPECT_EQ(line.name, names[i]);
        EXPECT_EQ(line.value, values[i]);
        EXPECT_EQ(line.kind, kOverlayNormal);
    }
}

// Values are the duration, the maximum and the call number of the maximum;
// the kind turns to alarm above the threshold even when the maximum does not move.
TEST_F(StageStatisticsTest, FrameDurationMaximumAndAlarmKind)
{
    Call();  // call 1
    const struct {
        double frameMs;
        const char* value;
        std::int32_t kind;
    } steps[] = {
        {35.0, "35.00, 35.00(1)", kOverlayAlarm},  // measured on call 2: previous is call 1
        {40.5, "40.50, 40.50(2)", kOverlayAlarm},
        {34.0, "34.00, 40.50(2)", kOverlayAlarm},
        {20.0, "20.00, 40.50(2)", kOverlayNormal},
        {33.0, "33.00, 40.50(2)", kOverlayNormal},  // the threshold itself is no alarm
    };
    for (const auto& step : steps) {
        CallAfter(FrameOf(step.frameMs));
        const Line line = LineAt(*mft_, 0);
        EXPECT_EQ(line.value, step.value);
        EXPECT_EQ(line.kind, step.kind) << step.frameMs;
    }
}

TEST_F(StageStatisticsTest, StageThresholds)
{
    Call();
    const std::int64_t start = 0;
    // Before transform 10.5 ms, transform 20.5 ms, compress 10.5 ms: all past their limits.
    CallAfter({start, start + 10500000, start + 31000000, start + 41500000, start + 5 * kMs});
    EXPECT_EQ(LineAt(*mft_, 0).kind, kOverlayNormal);
    EXPECT_EQ(LineAt(*mft_, 1).kind, kOverlayAlarm);
    EXPECT_EQ(LineAt(*mft_, 2).kind, kOverlayAlarm);
    EXPECT_EQ(LineAt(*mft_, 3).kind, kOverlayAlarm);
}

// A call that decoded nothing leaves the decode stamp behind the start.
TEST_F(StageStatisticsTest, NegativeDurationNeverBecomesAMaximum)
{
    Call();
    const std::int64_t start = 100 * kMs;
    CallAfter({start, start - 5 * kMs, start - 4 * kMs, start - 3 * kMs, start + kMs});
    EXPECT_EQ(LineAt(*mft_, 1).value, "-5.00, 0.00(0)");
    EXPECT_EQ(LineAt(*mft_, 1).kind, kOverlayNormal);
}

TEST_F(StageStatisticsTest, ShortCallWithoutSampleIsTheNextFrameDuration)
{
    Call();
    Call();
    const std::int64_t measured =
        Mft0TestPeer::ProcessEnd(*mft_) - Mft0TestPeer::ProcessStart(*mft_);
    Call();
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%.2lf, ", static_cast<double>(measured) / 1e6);
    const Line line = LineAt(*mft_, 0);
    EXPECT_EQ(line.name, "Frame Dur");
    EXPECT_EQ(line.value.rfind(expected, 0), 0u) << line.value;
}

}  // namespace
