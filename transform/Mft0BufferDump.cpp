/*
 * Hands the locked bytes of an MJPG media buffer to the frame dump, with the subtype and frame
 * size read from the media type; a buffer of another subtype is only logged and still yields S_OK.
 */
#include "diagnostics/FrameDump.h"
#include "diagnostics/Log.h"
#include "diagnostics/MediaTypeLog.h"
#include "platform/mf/Guids.h"
#include "transform/Mft0.h"

#include <algorithm>

using veyra::Severity;

HRESULT CMft0::DebugDumpMfMediaBuf(IMFMediaBuffer* pMediaBufIn, const char* szPathPrefix,
                                   IMFMediaType* pMediaType)
{
    printlog_mediatype("DebugDumpMfMediaBuf", pMediaType);
    HRESULT hr = S_OK;
    if (pMediaType == nullptr || pMediaBufIn == nullptr) {
        VEYRA_LOG(Severity::Warning) << "Failed to DebugDumpMfMediaBuf() due to null pointer "
                                        "pMediaType or pMediaBufIn";
        hr = E_FAIL;
    } else {
        UINT32 width = 0;
        UINT32 height = 0;
        // The size only accompanies the dump, so a type without a readable one is dumped as 0 by 0
        // instead of failing.
        if (FAILED(MFGetAttributeSize(pMediaType, MF_MT_FRAME_SIZE, &width, &height))) {
            width = 0;
            height = 0;
        }
        GUID subtype{};
        // An unreadable subtype becomes the null GUID, which differs from MJPG, so the call ends
        // in the log-only branch with S_OK.
        if (FAILED(pMediaType->GetGUID(MF_MT_SUBTYPE, &subtype))) {
            subtype = GUID{};
        }
        if (subtype == MFVideoFormat_MJPG) {
            VEYRA_LOG(Severity::Info)
                << "====== DebugDumpMfMediaBuf() stSubType=[MFVideoFormat_MJPG]";
            BYTE* data = nullptr;
            DWORD maxLength = 0;
            DWORD currentLength = 0;
            // Unlock is called only after this succeeds, keeping the two paired.
            hr = pMediaBufIn->Lock(&data, &maxLength, &currentLength);
            if (FAILED(hr)) {
                VEYRA_LOG(Severity::Warning) << "Failed pMediaBufInput()";
            } else {
                // The buffer's own size bounds what is read, whatever length it reports.
                dump_buffer(szPathPrefix, subtype, data, std::min(currentLength, maxLength), width,
                            height);
                // This replaces the result of Lock, so a failed Unlock is returned even though the
                // dump call was made.
                hr = pMediaBufIn->Unlock();
                if (FAILED(hr)) {
                    VEYRA_LOG(Severity::Warning) << "Failed pMediaBufInput->Unlock()";
                }
            }
        } else {
            VEYRA_LOG(Severity::Info) << "====== DebugDumpMfMediaBuf() NOT Implement";
        }
    }
    VEYRA_LOG(Severity::Info) << "<<<=== DebugDumpMfMediaBuf()";
    return hr;
}
