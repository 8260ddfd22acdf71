#pragma once
// Device-stream pieces that fail where a test asks them to.

#include "platform/mf/AttributesImpl.h"
#include "tools/devicestream/DeviceStream.h"

// A camera stream whose type request for index `failAt` fails with `failure`.
class FailingTypeStream : public veyra::devicestream::DeviceStream {
public:
    HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex,
                                                     IMFMediaType** ppType) override;

    DWORD failAt = 0;
    HRESULT failure = E_FAIL;
};

// A media type holding a copy of another's attributes, whose CopyAllItems call
// number `failingCopy` (counting from 1) fails with E_OUTOFMEMORY. It compares
// with no other type.
class CopyFailingMediaType final : public AttributesImpl<IMFMediaType> {
public:
    static ComPtr<IMFMediaType> CopyOf(IMFMediaType* original, int failingCopy);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes* destination) override;
    HRESULT STDMETHODCALLTYPE GetMajorType(GUID* majorType) override;
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IMFMediaType* other, DWORD* flags) override;
    HRESULT STDMETHODCALLTYPE GetRepresentation(GUID representation, LPVOID* value) override;
    HRESULT STDMETHODCALLTYPE FreeRepresentation(GUID representation, LPVOID value) override;

private:
    explicit CopyFailingMediaType(int failingCopy) : failingCopy_(failingCopy) {}

    int failingCopy_;
    int copies_ = 0;
};
