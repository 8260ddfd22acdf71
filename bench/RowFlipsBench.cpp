// The in-place flips of a 1280x720 BGR frame, hot in the caches, against two
// anchors measured in the same run: a memcpy of the frame (the memory traffic
// a flip cannot avoid: each byte read once and written once) and libyuv's row
// mirror into a scratch row with the copy back, the route the mirror replaces.
// The row swap of the upside-down turn is the mirror's goal: a mirror should
// cost about what moving the rows costs. Compare ratios, not absolute times:
// this machine's speed drifts.

#include "transform/RowFlips.h"

#include <benchmark/benchmark.h>
#include <libyuv/planar_functions.h>

#include <cstring>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

cv::Mat RandomFrame()
{
    cv::Mat frame(kHeight, kWidth, CV_8UC3);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(256));
    return frame;
}

void Report(benchmark::State& state, const cv::Mat& frame)
{
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(frame.total() * frame.elemSize()));
}

void BM_MemcpyOfTheFrame(benchmark::State& state)
{
    const cv::Mat source = RandomFrame();
    cv::Mat destination(source.size(), source.type());
    for (auto _ : state) {
        std::memcpy(destination.data, source.data, source.total() * source.elemSize());
        benchmark::DoNotOptimize(destination.data);
        benchmark::ClobberMemory();
    }
    Report(state, source);
}

void BM_LibyuvMirrorAndCopyBack(benchmark::State& state)
{
    cv::Mat frame = RandomFrame();
    const int rowBytes = kWidth * 3;
    cv::AutoBuffer<uchar> scratch(rowBytes);
    for (auto _ : state) {
        for (int row = 0; row < frame.rows; ++row) {
            libyuv::RGB24Mirror(frame.ptr(row), rowBytes, scratch.data(), rowBytes, kWidth, 1);
            std::memcpy(frame.ptr(row), scratch.data(), rowBytes);
        }
        benchmark::DoNotOptimize(frame.data);
        benchmark::ClobberMemory();
    }
    Report(state, frame);
}

// Arguments: the flip code (1 mirror, -1 half turn, 0 upside down) and the
// processor level of the row mirror.
void BM_FlipByRowsOn(benchmark::State& state)
{
    const auto flipCode = static_cast<int>(state.range(0));
    const auto level = static_cast<ProcessorLevel>(state.range(1));
    cv::Mat frame = RandomFrame();
    for (auto _ : state) {
        FlipByRowsOn(level, frame, flipCode);
        benchmark::DoNotOptimize(frame.data);
        benchmark::ClobberMemory();
    }
    state.SetLabel(ProcessorLevelName(level));
    Report(state, frame);
}

// The upside-down turn moves whole rows and mirrors none, so one level is
// enough for it.
void FlipsOnEveryLevel(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({0, static_cast<int>(ProcessorLevel::Portable)});
    for (const int flipCode : {1, -1}) {
        for (const ProcessorLevel level : SupportedProcessorLevels()) {
            benchmark->Args({flipCode, static_cast<int>(level)});
        }
    }
}

}  // namespace

BENCHMARK(BM_MemcpyOfTheFrame);
BENCHMARK(BM_LibyuvMirrorAndCopyBack);
BENCHMARK(BM_FlipByRowsOn)->Apply(FlipsOnEveryLevel);

BENCHMARK_MAIN();
