#pragma once
// One media type of a camera, as its driver describes it.

#include "platform/mf/MediaType.h"

namespace veyra::devicestream {

struct VideoFormat {
    GUID subtype;
    UINT32 width;
    UINT32 height;
    UINT32 frameRateNumerator;
    UINT32 frameRateDenominator = 1;
    // Whether the type carries MF_MT_DEFAULT_STRIDE; drivers commonly give it
    // for uncompressed formats only.
    bool defaultStride = false;
};

// A progressive video type with square pixels and independent samples; an
// uncompressed YUY2 type also has a fixed sample size.
HRESULT CreateVideoType(const VideoFormat& format, IMFMediaType** type);

}  // namespace veyra::devicestream
