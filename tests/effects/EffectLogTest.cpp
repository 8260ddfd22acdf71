// The effects' share of the log: the appender initLogging hands over takes
// their records at the severity given, and a null appender stops them.

#include "diagnostics/MemorySink.h"
#include "effects/EffectLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An effect that logs one error for every frame, as the effects log a failure.
class LoggingEffect final : public LoggingTransform {
public:
    LoggingEffect() : LoggingTransform("LoggingEffect.dll") {}

    int processFrame(cv::Mat&, cv::Mat&, DmftSettings*, FrameRecord*, bool* swap) override
    {
        log_.error({__FILE__, __LINE__, "LoggingEffect::processFrame"},
                   "frame " + std::to_string(++frames_));
        *swap = !*swap;
        return -1;
    }

private:
    int frames_ = 0;
};

void Frame(Transform& effect)
{
    cv::Mat source;
    cv::Mat destination;
    bool swap = true;
    effect.processFrame(source, destination, nullptr, nullptr, &swap);
}

TEST(EffectLog, AppenderTakesTheRecordsUntilANullOneStopsThem)
{
    LoggingEffect effect;
    Frame(effect);  // no appender yet
    const auto appender = std::make_shared<veyra::MemorySink>();
    EXPECT_EQ(effect.initLogging(veyra::Severity::Debug, appender), 0);
    Frame(effect);
    Frame(effect);
    EXPECT_EQ(effect.initLogging(veyra::Severity::Debug, nullptr), 0);
    Frame(effect);
    EXPECT_EQ(appender->messages(), (std::vector<std::string>{"frame 2", "frame 3"}));
    ASSERT_EQ(appender->records().size(), 2u);
    EXPECT_EQ(appender->records()[0].function, "LoggingEffect::processFrame");

    // A later appender takes the records from then on, the earlier one none.
    const auto later = std::make_shared<veyra::MemorySink>();
    effect.initLogging(veyra::Severity::Error, later);
    Frame(effect);
    EXPECT_EQ(later->messages(), (std::vector<std::string>{"frame 5"}));
    EXPECT_EQ(appender->messages().size(), 2u);
}

TEST(EffectLog, SeverityAboveTheAppendersKeepsTheRecordsOut)
{
    LoggingEffect effect;
    const auto appender = std::make_shared<veyra::MemorySink>();
    effect.initLogging(veyra::Severity::Fatal, appender);
    Frame(effect);
    EXPECT_TRUE(appender->messages().empty());
}

}  // namespace
