/*
 * Measures two frame functions against each other in the same run and reports the median wall and
 * CPU time of both, with their ratios. CompareRoads warms them up, then times one frame of each
 * per iteration; FrameTimes collects the samples and Median reduces them at the end.
 */
#include "bench/PairedRoads.h"

#include <time.h>

#include <algorithm>
#include <vector>

namespace {

// Frames each road runs before the measurement: work images, the face
// cascade and the encoder's buffer are made on the first ones.
constexpr int kWarmUpFrames = 3;

double Milliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct FrameTimes {
    std::vector<double> wall;
    std::vector<double> cpu;

    bool Run(const Road& road)
    {
        const double wallStart = Milliseconds(CLOCK_MONOTONIC);
        // This clock adds up all threads of the process, so a road that spreads its work over a
        // pool can show more CPU than wall time.
        const double cpuStart = Milliseconds(CLOCK_PROCESS_CPUTIME_ID);
        const bool succeeded = road();
        cpu.push_back(Milliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        wall.push_back(Milliseconds(CLOCK_MONOTONIC) - wallStart);
        return succeeded;
    }
};

}  // namespace

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    // An even count gives the upper of the two middle values: {4, 1, 3, 2} takes index 2 in sorted
    // order, which is 3.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void CompareRoads(benchmark::State& state, const Road& base, const Road& road)
{
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        if (!base() || !road()) {
            state.SkipWithError("a warm-up frame failed");
            return;
        }
    }
    FrameTimes baseTimes;
    FrameTimes roadTimes;
    // Flipped after each pair, so that neither road always runs on the caches the other left
    // behind.
    bool baseFirst = true;
    for (auto _ : state) {
        const bool succeeded = baseFirst ? baseTimes.Run(base) && roadTimes.Run(road)
                                         : roadTimes.Run(road) && baseTimes.Run(base);
        if (!succeeded) {
            state.SkipWithError("a frame failed");
            return;
        }
        baseFirst = !baseFirst;
    }
    const double baseWall = Median(baseTimes.wall);
    const double roadWall = Median(roadTimes.wall);
    const double baseCpu = Median(baseTimes.cpu);
    const double roadCpu = Median(roadTimes.cpu);
    state.counters["base_wall_ms"] = baseWall;
    state.counters["road_wall_ms"] = roadWall;
    // A base of 10 ms and a road of 12 ms give 1.2; a zero base reports 0 instead of dividing.
    state.counters["wall_ratio"] = baseWall > 0.0 ? roadWall / baseWall : 0.0;
    state.counters["base_cpu_ms"] = baseCpu;
    state.counters["road_cpu_ms"] = roadCpu;
    state.counters["cpu_ratio"] = baseCpu > 0.0 ? roadCpu / baseCpu : 0.0;
}
