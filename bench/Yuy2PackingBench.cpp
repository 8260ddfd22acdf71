// The YUY2 packing of a 1280x720 frame against two anchors measured in the
// same run: a memcpy of the output bytes, the floor any packing could reach,
// and libyuv's nearest route (RGB24ToARGB, then ARGBToYUY2), whose chroma
// differs from ours, so it compares speed only. Compare the ratios, not the
// absolute times: this machine's speed drifts.

#include "transform/Yuy2Packing.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::vector<std::uint8_t> RandomBgrFrame()
{
    std::vector<std::uint8_t> bgr(kWidth * kHeight * 3);
    std::mt19937 random(1);
    for (std::uint8_t& byte : bgr) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bgr;
}

void BM_MemcpyOfTheOutput(benchmark::State& state)
{
    const std::vector<std::uint8_t> source(kWidth * kHeight * 2, 0x80);
    std::vector<std::uint8_t> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_PackBgrToYuy2(benchmark::State& state)
{
    const std::vector<std::uint8_t> bgr = RandomBgrFrame();
    std::vector<std::uint8_t> yuy2(kWidth * kHeight * 2);
    for (auto _ : state) {
        PackBgrToYuy2(bgr.data(), yuy2.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(yuy2.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(yuy2.size()));
}

// Each path this processor runs, the portable one included.
void BM_PackBgrToYuy2On(benchmark::State& state)
{
    const auto path = static_cast<ProcessorLevel>(state.range(0));
    const std::vector<std::uint8_t> bgr = RandomBgrFrame();
    std::vector<std::uint8_t> yuy2(kWidth * kHeight * 2);
    for (auto _ : state) {
        PackBgrToYuy2On(path, bgr.data(), yuy2.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(yuy2.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(yuy2.size()));
}

void PathsThisProcessorRuns(benchmark::internal::Benchmark* benchmark)
{
    for (ProcessorLevel path : SupportedProcessorLevels()) {
        benchmark->Arg(static_cast<int>(path));
    }
}

void BM_LibyuvRgb24ToArgbToYuy2(benchmark::State& state)
{
    const std::vector<std::uint8_t> bgr = RandomBgrFrame();
    std::vector<std::uint8_t> argb(kWidth * kHeight * 4);
    std::vector<std::uint8_t> yuy2(kWidth * kHeight * 2);
    for (auto _ : state) {
        libyuv::RGB24ToARGB(bgr.data(), kWidth * 3, argb.data(), kWidth * 4, kWidth, kHeight);
        libyuv::ARGBToYUY2(argb.data(), kWidth * 4, yuy2.data(), kWidth * 2, kWidth, kHeight);
        benchmark::DoNotOptimize(yuy2.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(yuy2.size()));
}

}  // namespace

BENCHMARK(BM_MemcpyOfTheOutput);
BENCHMARK(BM_PackBgrToYuy2);
BENCHMARK(BM_PackBgrToYuy2On)->Apply(PathsThisProcessorRuns);
BENCHMARK(BM_LibyuvRgb24ToArgbToYuy2);

BENCHMARK_MAIN();
