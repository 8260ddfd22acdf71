// Media-type negotiation: the frame server enumerates the types built from the
// camera's device stream, proposes one for each stream (possibly as a test
// only) and reads the current types back.

#include "diagnostics/Log.h"
#include "diagnostics/MediaTypeLog.h"
#include "diagnostics/ResultLog.h"
#include "platform/mf/MfApi.h"
#include "platform/mf/NoThrow.h"
#include "transform/MediaTypeFormat.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

using veyra::Hex;
using veyra::Severity;

namespace {

using MediaTypeList = std::map<std::uint32_t, ComPtr<IMFMediaType>>;

constexpr DWORD kFormatEqual = MF_MEDIATYPE_EQUAL_MAJOR_TYPES | MF_MEDIATYPE_EQUAL_FORMAT_TYPES |
                               MF_MEDIATYPE_EQUAL_FORMAT_DATA;

constexpr UINT32 kUpscaledWidth = 1920;
constexpr UINT32 kUpscaleSourceWidth = 1280;

bool IsTestOnly(DWORD flags)
{
    return (flags & MFT_SET_TYPE_TEST_ONLY) != 0;
}

HRESULT LookUp(const MediaTypeList& list, DWORD index, IMFMediaType** type)
{
    const auto entry = list.find(index);
    if (entry == list.end()) {
        return MF_E_NO_MORE_TYPES;
    }
    return entry->second.CopyTo(type);
}

struct OutputMatch {
    ComPtr<IMFMediaType> entry;
    bool upscale = false;
};

// The first input entry that a proposed output stands over: the same subtype
// and whole rate, and the same size or, once a 1920x1080 type has been offered,
// a 1920-wide output over a 1280-wide entry (the heights are not compared). A
// failure to read an entry ends the walk without a match and is returned.
HRESULT FindInputForOutput(const MediaTypeList& inputs, const FormatWidthHeightFps& proposed,
                           OutputMatch& match)
{
    for (const auto& [index, entry] : inputs) {
        FormatWidthHeightFps offered;
        const HRESULT hr = GetFormatWidthHeightFps(entry.Get(), offered);
        if (FAILED(hr)) {
            return hr;
        }
        if (offered.subtype != proposed.subtype) {
            continue;
        }
        if (proposed.width == offered.width && proposed.height == offered.height &&
            proposed.fps == offered.fps) {
            match.entry = entry;
            return S_OK;
        }
        if (FullHdOffered != 0 && proposed.width == kUpscaledWidth &&
            offered.width == kUpscaleSourceWidth && proposed.fps == offered.fps) {
            match.entry = entry;
            match.upscale = true;
            return S_OK;
        }
    }
    return S_OK;
}

}  // namespace

HRESULT CMft0::GetMediaType(DWORD dwStreamID, DWORD dwTypeIndex, IMFMediaType** ppType)
{
    if (ppType == nullptr) {
        return VEYRA_REPORT_FAILURE(E_INVALIDARG);
    }
    if (dwStreamID != 0) {
        return VEYRA_REPORT_FAILURE(MF_E_INVALIDSTREAMNUMBER);
    }
    const HRESULT hr = LookUp(m_listOfMediaTypesIn, dwTypeIndex, ppType);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    return hr;
}

HRESULT CMft0::GetMediaTypeOut(DWORD dwStreamID, DWORD dwTypeIndex, IMFMediaType** ppType)
{
    if (ppType == nullptr) {
        return VEYRA_REPORT_FAILURE(E_INVALIDARG);
    }
    if (dwStreamID != 0) {
        return MF_E_INVALIDSTREAMNUMBER;
    }
    return LookUp(m_listOfMediaTypesOut, dwTypeIndex, ppType);
}

// Equal types match, and so do types that differ only in their user data.
HRESULT CMft0::IsMediaTypeSupported(DWORD dwStreamID, IMFMediaType* pType, IMFMediaType** ppMatch)
{
    if (pType == nullptr) {
        return VEYRA_REPORT_FAILURE(E_INVALIDARG);
    }
    if (dwStreamID != 0) {
        return VEYRA_REPORT_FAILURE(MF_E_INVALIDINDEX);
    }
    for (const auto& [index, entry] : m_listOfMediaTypesIn) {
        DWORD flags = 0;
        const HRESULT hr = entry->IsEqual(pType, &flags);
        if (hr == S_OK || (hr == S_FALSE && (flags & kFormatEqual) == kFormatEqual)) {
            if (ppMatch != nullptr) {
                entry.CopyTo(ppMatch);
            }
            return S_OK;
        }
        if (FAILED(hr)) {
            VEYRA_REPORT_FAILURE(hr);
            break;
        }
        if (hr == S_FALSE) {
            printlog_mediatype("IsMediaTypeSupported", entry.Get());
            VEYRA_LOG(Severity::Warning) << "IsEqual return FALSE, dwResult=" << flags;
        }
    }
    return VEYRA_REPORT_FAILURE(MF_E_INVALIDMEDIATYPE);
}

HRESULT CMft0::GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex,
                                     IMFMediaType** ppType)
{
    DeviceSourceLinks links;
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        if (dwInputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(E_FAIL);
        } else {
            // A list that cannot grow ends the build with E_OUTOFMEMORY.
            hr = CallNoThrow([&] { return DiscoverDeviceSource(links); });
            if (SUCCEEDED(hr)) {
                hr = GetMediaType(0, dwTypeIndex, ppType);
            }
            if (FAILED(hr)) {
                hr = VEYRA_REPORT_FAILURE(hr);
            }
        }
    }
    printlog_mediatype("GetInputAvailableType",
                       SUCCEEDED(hr) && ppType != nullptr ? *ppType : nullptr);
    VEYRA_LOG(Severity::Debug) << "hr:" << Hex(hr) << ", dwTypeIndex:" << dwTypeIndex;
    return hr;
}

// The whole output list is on offer whatever the current input type.
HRESULT CMft0::GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex,
                                      IMFMediaType** ppType)
{
    DeviceSourceLinks links;
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        if (dwOutputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(E_FAIL);
        } else {
            // A list that cannot grow ends the build with E_OUTOFMEMORY.
            hr = CallNoThrow([&] { return DiscoverDeviceSource(links); });
            if (SUCCEEDED(hr)) {
                hr = GetMediaTypeOut(0, dwTypeIndex, ppType);
            }
            if (FAILED(hr)) {
                hr = VEYRA_REPORT_FAILURE(hr);
            }
        }
    }
    printlog_mediatype("GetOutputAvailableType",
                       SUCCEEDED(hr) && ppType != nullptr ? *ppType : nullptr);
    VEYRA_LOG(Severity::Debug) << "hr:" << Hex(hr) << ", dwTypeIndex:" << dwTypeIndex;
    return hr;
}

// A real set makes both current types the matched input entry: until an
// output type is set, the output keeps the input's own format.
HRESULT CMft0::SetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        printlog_mediatype("SetInputType:: [In]=", pType);
        if (IsTestOnly(dwFlags)) {
            hr = IsMediaTypeSupported(dwInputStreamID, pType, nullptr);
        } else {
            ComPtr<IMFMediaType> match;
            hr = IsMediaTypeSupported(dwInputStreamID, pType, match.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) {
                m_pInputType = match;
                m_pOutputType = match;
            }
        }
        if (FAILED(hr)) {
            hr = VEYRA_REPORT_FAILURE(hr);
        }
        printlog_mediatype("SetInputType::m_pInputType=", m_pInputType.Get());
        printlog_mediatype("SetInputType::m_pOutputType=", m_pOutputType.Get());
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

// The current output type becomes the transform's own copy of the proposal, the
// current input type the matched input entry. The upscale state follows the
// last proposal that was matched, tested or set; a proposal whose copy cannot
// be made is not set, so it leaves the upscale state as it was too.
HRESULT CMft0::SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        const std::int32_t upscaleActiveBefore = UpscaleActive;
        const bool upscaleBefore = m_frameRecord.upscale;
        FormatWidthHeightFps proposed;
        OutputMatch match;
        if (dwOutputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDINDEX);
        } else if (pType == nullptr) {
            hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDMEDIATYPE);
        } else if (hr = GetFormatWidthHeightFps(pType, proposed); FAILED(hr)) {
            hr = VEYRA_REPORT_FAILURE(hr);
        } else {
            m_frameRecord.upscale = false;
            if (const HRESULT read = FindInputForOutput(m_listOfMediaTypesIn, proposed, match);
                FAILED(read)) {
                VEYRA_REPORT_FAILURE(read);
            }
            if (!match.entry) {
                hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
            } else {
                UpscaleActive = match.upscale ? 1 : 0;
                m_frameRecord.upscale = match.upscale;
            }
        }
        if (SUCCEEDED(hr) && !IsTestOnly(dwFlags)) {
            // Built aside, so that a failure leaves the current types as they were.
            ComPtr<IMFMediaType> output;
            hr = MFCreateMediaType(output.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) {
                hr = pType->CopyAllItems(output.Get());
            }
            if (FAILED(hr)) {
                hr = VEYRA_REPORT_FAILURE(hr);
                UpscaleActive = upscaleActiveBefore;
                m_frameRecord.upscale = upscaleBefore;
            } else {
                m_pOutputType = std::move(output);
                m_pInputType = match.entry;
            }
        }
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::GetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType)
{
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        if (ppType == nullptr) {
            hr = VEYRA_REPORT_FAILURE(E_OUTOFMEMORY);
        } else if (dwInputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDSTREAMNUMBER);
        } else if (!m_pInputType) {
            hr = VEYRA_REPORT_FAILURE(MF_E_TRANSFORM_TYPE_NOT_SET);
        } else {
            hr = m_pInputType.CopyTo(ppType);
        }
    }
    printlog_mediatype("GetInputCurrentType::[out]*ppType=", SUCCEEDED(hr) ? *ppType : nullptr);
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::GetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType)
{
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        if (ppType == nullptr) {
            hr = VEYRA_REPORT_FAILURE(E_OUTOFMEMORY);
        } else if (dwOutputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDSTREAMNUMBER);
        } else if (!m_pOutputType) {
            hr = VEYRA_REPORT_FAILURE(MF_E_TRANSFORM_TYPE_NOT_SET);
        } else {
            hr = m_pOutputType.CopyTo(ppType);
        }
    }
    printlog_mediatype("GetOutputCurrentType::[out]*ppType=", SUCCEEDED(hr) ? *ppType : nullptr);
    VEYRA_LOG_EXIT(hr);
    return hr;
}
