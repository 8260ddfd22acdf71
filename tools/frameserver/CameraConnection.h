#pragma once
// Hands the transform its camera: the device stream of the chosen webcam, put
// on the transform's input-stream store as MFT_CONNECTED_STREAM_ATTRIBUTE, as
// the frame server does for a camera's plug-in.

#include "platform/mf/Transform.h"
#include "tools/frameserver/Options.h"

namespace veyra::frameserver {

struct CameraConnection {
    ComPtr<IMFTransform> deviceStream;
    ComPtr<IMFAttributes> deviceStreamAttributes;
};

HRESULT ConnectCamera(IMFTransform* transform, CameraModel camera, CameraConnection& connection);

}  // namespace veyra::frameserver
