/*
 * Creates a camera's device stream and attaches it to input stream 0 of a transform, through an
 * attribute store that points to the stream.
 */
#include "tools/frameserver/CameraConnection.h"

#include "tools/devicestream/DeviceStream.h"
#include "tools/devicestream/DeviceStreamAttributes.h"
#include "tools/frameserver/CameraModels.h"

namespace veyra::frameserver {

HRESULT ConnectCamera(IMFTransform* transform, CameraModel camera, CameraConnection& connection)
{
    HRESULT hr = devicestream::CreateDeviceStream(CameraFormats(camera),
                                                  connection.deviceStream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        // The empty braces take the default identity: the preview category and stream id 0.
        hr = devicestream::CreateDeviceStreamAttributes(
            connection.deviceStream.Get(), {},
            connection.deviceStreamAttributes.ReleaseAndGetAddressOf());
    }
    ComPtr<IMFAttributes> inputStore;
    if (SUCCEEDED(hr)) {
        // transform must not be null. If this step fails, connection keeps the two objects already
        // made.
        hr = transform->GetInputStreamAttributes(0, inputStore.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        hr = inputStore->SetUnknown(MFT_CONNECTED_STREAM_ATTRIBUTE,
                                    connection.deviceStreamAttributes.Get());
    }
    return hr;
}

}  // namespace veyra::frameserver
