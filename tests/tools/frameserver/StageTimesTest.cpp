// Per-stage statistics of the summary.

#include "tools/frameserver/StageTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds each list of samples to a fresh StageTimes and compares its count, median and maximum with
// the figures in the same row.
struct Case {
    std::vector<double> samples;
    double median;
    double max;
};

class StageTimesCase : public ::testing::TestWithParam<Case> {};

TEST_P(StageTimesCase, GivesMedianAndMaximum)
{
    veyra::frameserver::StageTimes times;
    for (const double sample : GetParam().samples) {
        times.Add(sample);
    }
    EXPECT_EQ(times.Count(), GetParam().samples.size());
    EXPECT_DOUBLE_EQ(times.Median(), GetParam().median);
    EXPECT_DOUBLE_EQ(times.Max(), GetParam().max);
}

// No samples give 0.0 for both figures. An even count takes the mean of the middle two: 1, 3, 4,
// 10 gives (3 + 4) / 2 = 3.5.
INSTANTIATE_TEST_SUITE_P(Table, StageTimesCase,
                         ::testing::Values(Case{{}, 0.0, 0.0}, Case{{2.5}, 2.5, 2.5},
                                           Case{{9.0, 1.0, 5.0}, 5.0, 9.0},
                                           Case{{4.0, 1.0, 3.0, 10.0}, 3.5, 10.0}));

}  // namespace
