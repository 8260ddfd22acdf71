// The pass-through pair: ProcessInput + ProcessOutput with the effects off and
// no logger, the cost the transform adds to every frame while it is disabled.

#include "bench/BenchTransform.h"
#include "transform/ProcessState.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PassThroughPair(benchmark::State& state)
{
    BenchTransform bench(MFVideoFormat_MJPG, 1280, 720, 0);
    IMFTransform* transform = bench.Transform();
    EnableEffects = 0;
    const CameraFrame frame = MakeCameraFrame(1280 * 720 * 2);
    IMFSample* sample = frame.sample.Get();

    for (auto _ : state) {
        transform->ProcessInput(0, sample, 0);
        MFT_OUTPUT_DATA_BUFFER output{};
        DWORD status = 0;
        transform->ProcessOutput(0, 1, &output, &status);
        benchmark::DoNotOptimize(output.pSample);
        output.pSample->Release();
    }
}
BENCHMARK(BM_PassThroughPair);

}  // namespace

BENCHMARK_MAIN();
