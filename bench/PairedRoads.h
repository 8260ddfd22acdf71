#pragma once
// Two roads timed frame by frame in turn within one benchmark, so that this
// machine's drifting speed moves both alike: each iteration runs one frame of
// each, the order alternating. Reported as counters: each road's median wall
// and CPU time per frame in milliseconds, and the ratios road / base. CPU time
// is the whole process's, so work spread over other threads shows in it.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

// A road runs one frame and says whether it succeeded.
using Road = std::function<bool()>;

void CompareRoads(benchmark::State& state, const Road& base, const Road& road);

// The middle value (the upper one of an even count); 0 for none.
double Median(std::vector<double> values);
