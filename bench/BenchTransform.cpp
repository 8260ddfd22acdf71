/*
 * Drives one transform object directly with camera frames. The constructor points the process at a
 * temporary prefix, creates the object and gives it its types and settings; Process then pushes
 * one frame through a sample and buffer such as MakeCameraFrame makes. The prefix variable, the
 * inventory flag and the current settings belong to the process, so constructing another instance
 * replaces them.
 */
#include "bench/BenchTransform.h"

#include "tests/transform/Mft0TestPeer.h"
#include "transform/ProcessState.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>

BenchTransform::BenchTransform(const GUID& subtype, int width, int height, std::uint32_t debug)
{
    std::string folder = (std::filesystem::temp_directory_path() / "veyra-bench-XXXXXX");
    prefix_ = mkdtemp(folder.data()) != nullptr ? folder : std::string();
    // Set before CreateInstance, because construction looks for its settings under this prefix.
    setenv("VEYRA_PREFIX", (prefix_ + "/prefix").c_str(), 1);
    // The frame path's figures leave the hardware inventory's thread out.
    InventoryStarted = 1;
    // The object starts with no references: the ComPtr takes the first, and object_ stays a plain
    // pointer, valid only while transform_ holds the object.
    ATL::CComObject<CMft0>::CreateInstance(&object_);
    transform_ = ComPtr<IMFTransform>(object_);
    MFCreateMediaType(type_.ReleaseAndGetAddressOf());
    type_->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type_->SetGUID(MF_MT_SUBTYPE, subtype);
    MFSetAttributeSize(type_.Get(), MF_MT_FRAME_SIZE, width, height);
    Mft0TestPeer::SetCurrentTypes(*object_, type_.Get(), type_.Get());
    Mft0TestPeer::SetPlugins(*object_, {});
    EnableEffects = 1;
    DmftSettings settings;
    settings.ulDebug_Status = debug;
    CurrentSettings.store(settings);
}

BenchTransform::~BenchTransform()
{
    transform_.Reset();
    std::error_code ignored;
    std::filesystem::remove_all(prefix_, ignored);
}

bool BenchTransform::Process(IMFSample* sample, IMFMediaBuffer* buffer,
                             const std::vector<unsigned char>& frame)
{
    BYTE* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    std::memcpy(data, frame.data(), frame.size());
    buffer->Unlock();
    buffer->SetCurrentLength(static_cast<DWORD>(frame.size()));
    transform_->ProcessInput(0, sample, 0);
    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 0;
    const HRESULT hr = transform_->ProcessOutput(0, 1, &output, &status);
    // An output sample comes with a reference for the caller, which would leak on each frame if it
    // were not released here.
    if (output.pSample != nullptr) {
        output.pSample->Release();
    }
    return SUCCEEDED(hr);
}

CameraFrame MakeCameraFrame(DWORD capacity)
{
    CameraFrame frame;
    MFCreateSample(frame.sample.ReleaseAndGetAddressOf());
    MFCreateMemoryBuffer(capacity, frame.buffer.ReleaseAndGetAddressOf());
    frame.sample->AddBuffer(frame.buffer.Get());
    return frame;
}
