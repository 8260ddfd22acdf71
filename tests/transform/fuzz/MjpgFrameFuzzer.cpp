// libFuzzer target for the frame path: the bytes after the first are a camera
// frame, fed through ProcessInput and ProcessOutput of one transform object
// with the effects on. Whatever the bytes, the calls must return S_OK or a
// failure and never throw, and a delivered frame must be one the next stage
// can take: a JPEG of the type's size for MJPG, a whole packed frame for YUY2.
// The object lives through the run, as through a stream, so a frame that
// decodes only in part still shows what the frames before it left.
//
// The first byte picks how the frame goes through:
//   bits 0-1  Debug status (overlay, mirror)
//   bits 2-3  rotation 0-3
//   bit 4     the frame is YUY2 rather than MJPG
//   bit 5     the buffer holds the frame bytes only, with no room to spare

#include "diagnostics/ProcessLogger.h"
#include "platform/atl/ComObject.h"
#include "platform/mf/MfApi.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/transform/Mft0TestPeer.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <spdlog/sinks/null_sink.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr UINT32 kWidth = 64;
constexpr UINT32 kHeight = 36;
// Room for the re-encoded frame when the camera's frame is smaller.
constexpr DWORD kRoomyLength = kWidth * kHeight * 3;

constexpr std::uint8_t kDebugBits = 0x03;
constexpr int kRotationShift = 2;
constexpr std::uint8_t kYuy2Bit = 0x10;
constexpr std::uint8_t kTightBit = 0x20;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "The frame path broke a rule: %s\n", what);
        std::abort();
    }
}

ComPtr<IMFMediaType> VideoType(const GUID& subtype)
{
    ComPtr<IMFMediaType> type;
    Require(SUCCEEDED(MFCreateMediaType(type.ReleaseAndGetAddressOf())), "no media type");
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, kWidth, kHeight);
    MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, 30, 1);
    return type;
}

// Never destroyed, so that no order of the statics at exit concerns it.
struct Pipeline {
    CMft0* object = nullptr;
    ComPtr<IMFTransform> transform;
    ComPtr<IMFMediaType> mjpg = VideoType(MFVideoFormat_MJPG);
    ComPtr<IMFMediaType> yuy2 = VideoType(MFVideoFormat_YUY2);
    tjhandle decompressor = tjInitDecompress();
};
Pipeline* pipeline = nullptr;

void CheckDeliveredFrame(IMFSample* sample, bool yuy2)
{
    DWORD bufferCount = 0;
    Require(SUCCEEDED(sample->GetBufferCount(&bufferCount)) && bufferCount == 1,
            "the delivered sample does not hold one buffer");
    ComPtr<IMFMediaBuffer> buffer;
    Require(SUCCEEDED(sample->GetBufferByIndex(0, buffer.ReleaseAndGetAddressOf())),
            "the delivered buffer cannot be had");
    BYTE* data = nullptr;
    DWORD maxLength = 0;
    DWORD currentLength = 0;
    Require(SUCCEEDED(buffer->Lock(&data, &maxLength, &currentLength)),
            "the delivered buffer does not lock");
    Require(currentLength <= maxLength, "the current length exceeds the buffer");
    if (yuy2) {
        Require(currentLength == kWidth * kHeight * 2, "the YUY2 frame is not a whole frame");
    } else {
        int width = 0;
        int height = 0;
        int subsampling = -1;
        int colorspace = -1;
        Require(tjDecompressHeader3(pipeline->decompressor, data, currentLength, &width, &height,
                                    &subsampling, &colorspace) == 0,
                "the MJPG frame is no JPEG");
        Require(width == static_cast<int>(kWidth) && height == static_cast<int>(kHeight),
                "the MJPG frame is not of the type's size");
        Require(subsampling == TJSAMP_420, "the MJPG frame is not 4:2:0");
    }
    buffer->Unlock();
}

void ProcessFrame(std::uint8_t control, const std::uint8_t* frame, std::size_t size)
{
    const bool yuy2 = (control & kYuy2Bit) != 0;
    const bool tight = (control & kTightBit) != 0;
    IMFMediaType* type = yuy2 ? pipeline->yuy2.Get() : pipeline->mjpg.Get();
    Mft0TestPeer::SetCurrentTypes(*pipeline->object, type, type);

    DmftSettings settings;
    settings.ulDebug_Status = control & kDebugBits;
    settings.ulRotate_Status = (control >> kRotationShift) & 3u;
    CurrentSettings.store(settings);

    const auto frameLength = static_cast<DWORD>(size);
    ComPtr<IMFMediaBuffer> buffer;
    Require(
        SUCCEEDED(MFCreateMemoryBuffer(tight ? frameLength : std::max(frameLength, kRoomyLength),
                                       buffer.ReleaseAndGetAddressOf())),
        "no memory buffer");
    BYTE* data = nullptr;
    Require(SUCCEEDED(buffer->Lock(&data, nullptr, nullptr)), "the new buffer does not lock");
    if (size != 0) {
        std::memcpy(data, frame, size);
    }
    buffer->Unlock();
    buffer->SetCurrentLength(frameLength);
    ComPtr<IMFSample> sample;
    Require(SUCCEEDED(MFCreateSample(sample.ReleaseAndGetAddressOf())), "no sample");
    sample->AddBuffer(buffer.Get());

    Require(pipeline->transform->ProcessInput(0, sample.Get(), 0) == S_OK,
            "ProcessInput refused a one-buffer sample");
    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 0;
    const HRESULT hr = pipeline->transform->ProcessOutput(0, 1, &output, &status);
    Require(hr == S_OK || FAILED(hr), "ProcessOutput returned a success other than S_OK");
    Require(!Mft0TestPeer::HoldsSample(*pipeline->object), "the frame outlived ProcessOutput");
    Require(output.pEvents == nullptr, "ProcessOutput handed out events");
    if (hr == S_OK) {
        Require(output.pSample != nullptr, "S_OK without an output sample");
        CheckDeliveredFrame(output.pSample, yuy2);
    } else {
        Require(output.pSample == nullptr, "a failed call handed out a sample");
    }
    if (output.pSample != nullptr) {
        output.pSample->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The settings start-up and the plug-in loader find nothing in a fresh
    // prefix, so every run starts from the same defaults and no plug-in.
    static const veyra::test::TemporaryPrefix prefix;
    // Every failed call prints a line to standard output, which would flood
    // the test's log; libFuzzer reports on standard error.
    Require(std::freopen("/dev/null", "w", stdout) != nullptr,
            "standard output cannot be silenced");
    veyra::InstallLogger({std::make_shared<spdlog::sinks::null_sink_st>()}, veyra::Severity::Debug);

    // The hardware inventory is no part of the frame path.
    InventoryStarted = 1;
    pipeline = new Pipeline;
    ATL::CComObject<CMft0>* created = nullptr;
    Require(ATL::CComObject<CMft0>::CreateInstance(&created) == S_OK, "no transform object");
    pipeline->object = created;
    pipeline->transform = ComPtr<IMFTransform>(created);
    Mft0TestPeer::SetPlugins(*created, {});
    EnableEffects = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    try {
        ProcessFrame(data[0], data + 1, size - 1);
    } catch (...) {
        Require(false, "an exception left the frame path");
    }
    return 0;
}
