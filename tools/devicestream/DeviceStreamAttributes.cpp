/*
 * Packs a stream's transform, category and id into a new attribute store, and hands the store over
 * only when all three values were set.
 */
#include "tools/devicestream/DeviceStreamAttributes.h"

#include "platform/mf/MfApi.h"

namespace veyra::devicestream {

HRESULT CreateDeviceStreamAttributes(IMFTransform* stream, const DeviceStreamIdentity& identity,
                                     IMFAttributes** attributes)
{
    if (stream == nullptr || attributes == nullptr) {
        return E_POINTER;
    }
    *attributes = nullptr;
    ComPtr<IMFAttributes> created;
    HRESULT hr = MFCreateAttributes(created.ReleaseAndGetAddressOf(), 3);
    if (SUCCEEDED(hr)) {
        // The store takes its own reference to stream, which keeps the stream alive while the
        // store holds it.
        hr = created->SetUnknown(MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT, stream);
    }
    if (SUCCEEDED(hr)) {
        hr = created->SetGUID(MF_DEVICESTREAM_STREAM_CATEGORY, identity.category);
    }
    if (SUCCEEDED(hr)) {
        hr = created->SetUINT32(MF_DEVICESTREAM_STREAM_ID, identity.streamId);
    }
    if (SUCCEEDED(hr)) {
        *attributes = created.Detach();
    }
    return hr;
}

}  // namespace veyra::devicestream
