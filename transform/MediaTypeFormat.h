#pragma once
// The facts of a video type that the type lists and negotiation compare.

#include "platform/mf/MediaType.h"

// Reads the subtype, the frame size and the whole frame rate (numerator divided by
// denominator, the remainder dropped; 0 for a zero denominator) of `type`. A failed read is
// reported and returned; width and height stay written when only the frame-rate read fails.
HRESULT GetFormatWidthHeightFps(IMFMediaType* type, GUID* subtype, UINT32* width, UINT32* height,
                                UINT32* fps);

struct FormatWidthHeightFps {
    GUID subtype{};
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 fps = 0;
};

inline HRESULT GetFormatWidthHeightFps(IMFMediaType* type, FormatWidthHeightFps& format)
{
    return GetFormatWidthHeightFps(type, &format.subtype, &format.width, &format.height,
                                   &format.fps);
}
