// The transform's constructor with and without the hardware inventory's start:
// the inventory runs on a thread of its own, so the constructor should cost
// what it costs without it, plus the start of one thread.

#include "diagnostics/HardwareInventory.h"
#include "platform/atl/ComObject.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// A prefix of the benchmark's own, so that the settings start-up never touches
// the developer's.
class BenchPrefix {
public:
    BenchPrefix()
    {
        std::string folder = std::filesystem::temp_directory_path() / "veyra-bench-XXXXXX";
        root_ = mkdtemp(folder.data()) != nullptr ? folder : std::string();
        setenv("VEYRA_PREFIX", (root_ + "/prefix").c_str(), 1);
    }
    ~BenchPrefix()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::string root_;
};

void Construct(benchmark::State& state, bool withInventory)
{
    const BenchPrefix prefix;
    for (auto _ : state) {
        // Each construction is the process's first, or the inventory has run.
        state.PauseTiming();
        InventoryStarted = withInventory ? 0 : 1;
        state.ResumeTiming();
        ATL::CComObject<CMft0>* object = nullptr;
        ATL::CComObject<CMft0>::CreateInstance(&object);
        benchmark::DoNotOptimize(object);
        state.PauseTiming();
        object->AddRef();
        object->Release();
        // Lets the inventory end before the next construction starts another.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
}

void BM_ConstructWithoutInventory(benchmark::State& state)
{
    Construct(state, false);
}
BENCHMARK(BM_ConstructWithoutInventory)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_ConstructStartingTheInventory(benchmark::State& state)
{
    Construct(state, true);
}
BENCHMARK(BM_ConstructStartingTheInventory)->Unit(benchmark::kMicrosecond)->Iterations(200);

// What the constructor would wait for if the inventory ran on its thread: the
// whole routine without a logger (each run prints its connection line).
void BM_InventoryRoutine(benchmark::State& state)
{
    for (auto _ : state) {
        veyra::LogHardwareInventory("void CMft0::RetrieveHardwareInfo()");
    }
}
BENCHMARK(BM_InventoryRoutine)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
