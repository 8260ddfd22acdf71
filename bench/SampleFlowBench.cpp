// The pass-through pair: ProcessInput + ProcessOutput with the effects off and
// no logger, the cost the transform adds to every frame while it is disabled.

#include "platform/atl/ComObject.h"
#include "platform/mf/MfApi.h"
#include "tests/transform/Mft0TestPeer.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <benchmark/benchmark.h>

namespace {

ComPtr<IMFMediaType> MakeType(const GUID& subtype)
{
    ComPtr<IMFMediaType> type;
    MFCreateMediaType(type.ReleaseAndGetAddressOf());
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, 1280, 720);
    return type;
}

void BM_PassThroughPair(benchmark::State& state)
{
    ATL::CComObject<CMft0>* object = nullptr;
    ATL::CComObject<CMft0>::CreateInstance(&object);
    ComPtr<IMFTransform> transform(object);
    const ComPtr<IMFMediaType> type = MakeType(MFVideoFormat_MJPG);
    Mft0TestPeer::SetCurrentTypes(*object, type.Get(), type.Get());
    EnableEffects = 0;

    ComPtr<IMFSample> sample;
    MFCreateSample(sample.ReleaseAndGetAddressOf());
    ComPtr<IMFMediaBuffer> buffer;
    MFCreateMemoryBuffer(1280 * 720 * 2, buffer.ReleaseAndGetAddressOf());
    sample->AddBuffer(buffer.Get());

    for (auto _ : state) {
        transform->ProcessInput(0, sample.Get(), 0);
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
