#pragma once
// Objects and helpers the Media Foundation tests share.

#include "platform/mf/MfApi.h"

#include <atomic>
#include <cstring>
#include <string>

// A second interface, so that tests can see QueryInterface reach a stored object.
struct ITestMarker : IUnknown {
    VEYRA_INTERFACE_ID(0x6b1f3c2e, 0x1d2a, 0x4c9b, 0x8e, 0x11, 0x52, 0x3a, 0x90, 0x7d, 0x44, 0x01);
    virtual int Marker() = 0;

protected:
    ~ITestMarker() = default;
};

// An object that reports its own destruction, to watch stores release what they hold.
class TrackedObject final : public ITestMarker {
public:
    explicit TrackedObject(bool* destroyed) : destroyed_(destroyed) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (iid == IID_IUnknown || iid == ITestMarker::kIid) {
            *result = static_cast<ITestMarker*>(this);
            AddRef();
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG remaining = --references_;
        if (remaining == 0) {
            *destroyed_ = true;
            delete this;
        }
        return remaining;
    }
    int Marker() override { return 42; }

private:
    ~TrackedObject() = default;

    bool* destroyed_;
    std::atomic<ULONG> references_{1};
};

// The number of references an object holds, seen through AddRef and Release.
inline ULONG ReferencesOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

inline ComPtr<IMFAttributes> NewAttributes()
{
    IMFAttributes* attributes = nullptr;
    MFCreateAttributes(&attributes, 0);
    return ComPtr<IMFAttributes>::Attach(attributes);
}

inline ComPtr<IMFMediaType> NewMediaType()
{
    IMFMediaType* type = nullptr;
    MFCreateMediaType(&type);
    return ComPtr<IMFMediaType>::Attach(type);
}

inline ComPtr<IMFSample> NewSample()
{
    IMFSample* sample = nullptr;
    MFCreateSample(&sample);
    return ComPtr<IMFSample>::Attach(sample);
}

inline ComPtr<IMFMediaBuffer> NewMemoryBuffer(DWORD maxLength)
{
    IMFMediaBuffer* buffer = nullptr;
    MFCreateMemoryBuffer(maxLength, &buffer);
    return ComPtr<IMFMediaBuffer>::Attach(buffer);
}

// A memory buffer holding `bytes` as its current data, with `spare` bytes more room.
inline ComPtr<IMFMediaBuffer> BufferHolding(const std::string& bytes, DWORD spare = 0)
{
    ComPtr<IMFMediaBuffer> buffer = NewMemoryBuffer(static_cast<DWORD>(bytes.size()) + spare);
    BYTE* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    std::memcpy(data, bytes.data(), bytes.size());
    buffer->Unlock();
    buffer->SetCurrentLength(static_cast<DWORD>(bytes.size()));
    return buffer;
}

// The current bytes of a buffer.
inline std::string CurrentBytes(IMFMediaBuffer* buffer)
{
    BYTE* data = nullptr;
    DWORD current = 0;
    if (FAILED(buffer->Lock(&data, nullptr, &current))) {
        return "<lock failed>";
    }
    std::string bytes(reinterpret_cast<const char*>(data), current);
    buffer->Unlock();
    return bytes;
}

inline constexpr GUID kKeyA{0x1a2b3c4d, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xa1}};
inline constexpr GUID kKeyB{0x1a2b3c4d, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xb2}};
inline constexpr GUID kKeyC{0x1a2b3c4d, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xc3}};
