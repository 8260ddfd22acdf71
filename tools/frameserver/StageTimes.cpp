/*
 * Works out the median and the maximum on request, sorting a copy so that the samples keep their
 * order.
 */
#include "tools/frameserver/StageTimes.h"

#include <algorithm>

namespace veyra::frameserver {

double StageTimes::Median() const
{
    if (samples_.empty()) {
        return 0.0;
    }
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
}

double StageTimes::Max() const
{
    return samples_.empty() ? 0.0 : *std::max_element(samples_.begin(), samples_.end());
}

}  // namespace veyra::frameserver
