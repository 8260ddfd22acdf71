#include "tools/frameserver/CameraSource.h"

#include "platform/mf/MfApi.h"
#include "tools/frameserver/TestScene.h"

#include <cstring>

namespace veyra::frameserver {

CameraSource::CameraSource(FrameFormat format, PixelSize size, std::optional<Clip> clip)
    : format_(format), size_(size), clip_(std::move(clip))
{
}

Bytes CameraSource::Produce(std::uint64_t index)
{
    if (clip_) {
        return clip_->Frame(index);
    }
    DrawScene(static_cast<std::uint32_t>(index % kScenePeriod), size_.width, size_.height, scene_);
    if (format_ == FrameFormat::Yuy2) {
        PackYuy2(scene_, encoded_);
    } else if (!encoder_.Encode(scene_, encoded_)) {
        return {};
    }
    return encoded_;
}

HRESULT CreateCameraSample(Bytes frame, DWORD capacity, LONGLONG time, LONGLONG duration,
                           IMFSample** sample)
{
    if (sample == nullptr || frame.size() > capacity) {
        return E_INVALIDARG;
    }
    *sample = nullptr;
    ComPtr<IMFMediaBuffer> buffer;
    HRESULT hr = MFCreateMemoryBuffer(capacity, buffer.ReleaseAndGetAddressOf());
    BYTE* bytes = nullptr;
    if (SUCCEEDED(hr)) {
        hr = buffer->Lock(&bytes, nullptr, nullptr);
    }
    if (SUCCEEDED(hr)) {
        std::memcpy(bytes, frame.data(), frame.size());
        hr = buffer->Unlock();
    }
    if (SUCCEEDED(hr)) {
        hr = buffer->SetCurrentLength(static_cast<DWORD>(frame.size()));
    }
    ComPtr<IMFSample> created;
    if (SUCCEEDED(hr)) {
        hr = MFCreateSample(created.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        hr = created->AddBuffer(buffer.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = created->SetSampleTime(time);
    }
    if (SUCCEEDED(hr)) {
        hr = created->SetSampleDuration(duration);
    }
    if (SUCCEEDED(hr)) {
        *sample = created.Detach();
    }
    return hr;
}

}  // namespace veyra::frameserver
