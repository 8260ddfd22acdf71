// Frame rates as people write them and as media types carry them.

#include "tools/frameserver/FrameRate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using veyra::frameserver::FrameRate;
using veyra::frameserver::ParseFrameRate;
using veyra::frameserver::RateText;

// Parses frame rates from text into reduced ratios, refuses malformed or oversized ones, and
// checks how rates are written and compared.
TEST(FrameRate, ParsesWholeRatiosAndDecimals)
{
    struct Case {
        const char* text;
        std::uint32_t numerator;
        std::uint32_t denominator;
    };
    // Decimals become a reduced ratio, so 12.5 is 125/10 and then 25/2. An NTSC rate is chosen
    // when it rounds to the digits given: 30000/1001 is about 29.97003, which matches 29.97 and
    // 29.970 but not 29.971.
    const Case cases[] = {
        {"30", 30, 1},
        {"30/1", 30, 1},
        {"60/2", 30, 1},
        {"15.0", 15, 1},
        {"12.5", 25, 2},
        {"0.5", 1, 2},
        {"29.97", 30000, 1001},
        {"29.970", 30000, 1001},
        {"23.976", 24000, 1001},
        {"59.94", 60000, 1001},
        {"30000/1001", 30000, 1001},
        // Not the NTSC rate to the decimals written: taken as written.
        {"29.9", 299, 10},
        {"29.971", 29971, 1000},
    };
    for (const Case& c : cases) {
        const auto rate = ParseFrameRate(c.text);
        ASSERT_TRUE(rate.has_value()) << c.text;
        EXPECT_EQ(rate->numerator, c.numerator) << c.text;
        EXPECT_EQ(rate->denominator, c.denominator) << c.text;
    }
}

TEST(FrameRate, RefusesWhatIsNoRate)
{
    // The last text has a numerator of 2 to the power of 32, one too large for the unsigned 32-bit
    // field.
    for (const char* text : {"", "0", "0.0", "0/5", "30/0", "-30", "thirty", "30fps", "30.", ".5",
                             "30/1/1", "1.1234567", "99999999999", "4294967296/1"}) {
        EXPECT_FALSE(ParseFrameRate(text).has_value()) << text;
    }
}

TEST(FrameRate, IsWrittenShortOrWithItsRatio)
{
    EXPECT_EQ(RateText({30, 1}), "30");
    EXPECT_EQ(RateText({25, 2}), "12.5");
    EXPECT_EQ(RateText({30000, 1001}), "29.97 (30000/1001)");
    // Rates are compared by value: 30 x 2 equals 60 x 1, while 30000 x 1 differs from 30 x 1001.
    EXPECT_TRUE(veyra::frameserver::SameRate({30, 1}, {60, 2}));
    EXPECT_FALSE(veyra::frameserver::SameRate({30000, 1001}, {30, 1}));
}

}  // namespace
