// Finding the camera's device stream: the frame server connects it to the
// transform's input through the input-stream attribute store.

#include "platform/mf/Guids.h"
#include "transform/Mft0.h"

namespace {

bool IsVideoPin(const GUID& category)
{
    return category == PINNAME_VIDEO_PREVIEW || category == PINNAME_VIDEO_CAPTURE;
}

// The stored objects are the frame server's; one that answers success without an
// object is refused rather than followed.
template <class Interface>
HRESULT GetInterfaceItem(IMFAttributes* store, REFGUID key, ComPtr<Interface>& item)
{
    const HRESULT hr = store->GetUnknown(key, UuidOf<Interface>(),
                                         reinterpret_cast<void**>(item.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr) && !item) {
        return E_NOINTERFACE;
    }
    return hr;
}

}  // namespace

// The calling enumeration method reports a failure under its own name. The
// source transform stays held once it has been found, even when a later step
// fails: discovery then does not run again until the end of streaming drops it,
// and the lists are served as they stand.
HRESULT CMft0::DiscoverDeviceSource(DeviceSourceLinks& links)
{
    if (m_pSourceTransform || !m_pInputStreamAttributes) {
        return S_OK;
    }
    HRESULT hr = GetInterfaceItem(m_pInputStreamAttributes.Get(), MFT_CONNECTED_STREAM_ATTRIBUTE,
                                  links.deviceStream);
    if (FAILED(hr)) {
        return hr;
    }
    hr = GetInterfaceItem(links.deviceStream.Get(),
                          MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT, links.connectionPoint);
    if (FAILED(hr)) {
        return hr;
    }
    hr = links.connectionPoint.As(&m_pSourceTransform);
    if (SUCCEEDED(hr) && !m_pSourceTransform) {
        hr = E_NOINTERFACE;
    }
    if (FAILED(hr)) {
        return hr;
    }
    hr = links.deviceStream->GetGUID(MF_DEVICESTREAM_STREAM_CATEGORY, &m_streamCategory);
    if (FAILED(hr)) {
        return hr;
    }
    // Only its presence matters: the device types are always read from stream 0.
    UINT32 streamId = 0;
    hr = links.deviceStream->GetUINT32(MF_DEVICESTREAM_STREAM_ID, &streamId);
    if (FAILED(hr)) {
        return hr;
    }
    if (!IsVideoPin(m_streamCategory)) {
        return E_UNEXPECTED;
    }
    return GenerateMFMediaTypeListFromDevice();
}
