#pragma once
// The frame server's side of media-type negotiation: it picks the output type
// asked for from those the transform offers and the camera's type from the
// inputs it offers, sets the input and then the output type, and reads back
// what was agreed.

#include "platform/mf/Transform.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/FrameRate.h"
#include "tools/frameserver/Options.h"

#include <optional>
#include <string>

namespace veyra::frameserver {

struct StreamFormat {
    GUID subtype{};
    PixelSize camera;  // the current input type: what the camera streams
    PixelSize output;  // the current output type
    UINT32 rateNumerator = 0;
    UINT32 rateDenominator = 1;
};

struct Negotiation {
    std::optional<StreamFormat> format;
    HRESULT hr = S_OK;        // the failing call's result, when one failed
    bool notOffered = false;  // the transform offers no such output type
    std::string error;
};

Negotiation Negotiate(IMFTransform* transform, FrameFormat format, PixelSize camera,
                      PixelSize output, FrameRate rate);

}  // namespace veyra::frameserver
