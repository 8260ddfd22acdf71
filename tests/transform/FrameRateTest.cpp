// The process-wide frame rate behind the overlay's "FPS" line.

#include "transform/FrameRate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::int64_t> readings;
std::size_t nextReading = 0;

// Hands out the scripted readings in turn, then repeats the last one.
std::int64_t ScriptedClock()
{
    const std::int64_t value = readings[std::min(nextReading, readings.size() - 1)];
    ++nextReading;
    return value;
}

constexpr std::int64_t kSecond = 1000000000;

TEST(FrameRate, NoRateUntilAWholeSecondHasPassed)
{
    readings = {0, kSecond - 1, kSecond, kSecond + 5};
    nextReading = 0;
    EXPECT_FALSE(ReadFrameRate(100, &ScriptedClock).evaluated);  // first use starts the window
    const FrameRateReading early = ReadFrameRate(120, &ScriptedClock);
    EXPECT_FALSE(early.evaluated);
    EXPECT_EQ(early.rate, 0.0);

    const FrameRateReading first = ReadFrameRate(130, &ScriptedClock);
    EXPECT_TRUE(first.evaluated);
    EXPECT_DOUBLE_EQ(first.rate, 30.0);
}

// The window is measured in whole milliseconds, and the next one starts at a
// fresh reading taken after the evaluation.
TEST(FrameRate, RateCountsFramesPerWholeMillisecond)
{
    const std::int64_t start = 7 * kSecond;
    readings = {start, start + 1001999999, start + 1002000000, start + 2001999999};
    nextReading = 0;
    ReadFrameRate(0, &ScriptedClock);
    const FrameRateReading reading = ReadFrameRate(30, &ScriptedClock);
    ASSERT_TRUE(reading.evaluated);
    EXPECT_DOUBLE_EQ(reading.rate, 30 * 1000.0 / 1001);

    const FrameRateReading next = ReadFrameRate(60, &ScriptedClock);
    EXPECT_FALSE(next.evaluated);  // the window restarted at the fresh reading
    EXPECT_DOUBLE_EQ(next.rate, reading.rate);
}

// Objects share one window; a smaller frame count of another object gives a
// negative rate instead of a wrapped one.
TEST(FrameRate, AnotherObjectsSmallerCountGivesNoHugeRate)
{
    readings = {0, 2 * kSecond, 2 * kSecond, 4 * kSecond, 4 * kSecond};
    nextReading = 0;
    ReadFrameRate(500, &ScriptedClock);
    EXPECT_GT(ReadFrameRate(560, &ScriptedClock).rate, 0.0);
    const FrameRateReading other = ReadFrameRate(10, &ScriptedClock);
    EXPECT_TRUE(other.evaluated);
    EXPECT_LT(other.rate, 0.0);
}

}  // namespace
