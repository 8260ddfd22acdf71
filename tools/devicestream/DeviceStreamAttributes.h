#pragma once
// The attribute store of a camera device stream that the frame server places
// on its plug-in's input-stream store as MFT_CONNECTED_STREAM_ATTRIBUTE.

#include "platform/mf/Guids.h"
#include "platform/mf/Transform.h"

namespace veyra::devicestream {

struct DeviceStreamIdentity {
    GUID category = PINNAME_VIDEO_PREVIEW;
    UINT32 streamId = 0;
};

// MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT (the stream's transform,
// as IUnknown), MF_DEVICESTREAM_STREAM_CATEGORY and MF_DEVICESTREAM_STREAM_ID.
HRESULT CreateDeviceStreamAttributes(IMFTransform* stream, const DeviceStreamIdentity& identity,
                                     IMFAttributes** attributes);

}  // namespace veyra::devicestream
