/*
 * Reads subtype, frame size and frame rate from a media type, in that order, and stops at the
 * first failure, so the outputs of later reads keep the caller's values.
 */
#include "transform/MediaTypeFormat.h"

#include "diagnostics/ResultLog.h"
#include "platform/mf/Guids.h"

HRESULT GetFormatWidthHeightFps(IMFMediaType* type, GUID* subtype, UINT32* width, UINT32* height,
                                UINT32* fps)
{
    if (type == nullptr || subtype == nullptr || width == nullptr || height == nullptr ||
        fps == nullptr) {
        return VEYRA_REPORT_FAILURE(E_INVALIDARG);
    }
    HRESULT hr = type->GetGUID(MF_MT_SUBTYPE, subtype);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    hr = MFGetAttributeSize(type, MF_MT_FRAME_SIZE, width, height);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    UINT32 numerator = 0;
    UINT32 denominator = 0;
    // The whole division below turns 30000/1001 into 29, which CheckSupportFormat's test for
    // exactly 30 does not match.
    hr = MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    *fps = denominator == 0 ? 0 : numerator / denominator;
    return hr;
}
