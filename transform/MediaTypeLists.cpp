// The input and output type lists, built from the camera device stream's own
// types: the input list holds the camera's YUY2 and MJPG types themselves, the
// output list copies of them, with a 1920x1080 companion for each 1280x720 type
// of a 1280x720 camera while SuperResolution is on.

#include "diagnostics/Log.h"
#include "diagnostics/MediaTypeLog.h"
#include "diagnostics/ResultLog.h"
#include "platform/mf/MfApi.h"
#include "transform/MediaTypeFormat.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

using veyra::Hex;
using veyra::Severity;

namespace {

using MediaTypeList = std::map<std::uint32_t, ComPtr<IMFMediaType>>;

// A camera must offer one of the formats at this size and rate to be served.
constexpr UINT32 kProbeWidth = 640;
constexpr UINT32 kProbeHeight = 480;
constexpr UINT32 kProbeFps = 30;

constexpr UINT32 kHdWidth = 1280;
constexpr UINT32 kHdHeight = 720;
constexpr UINT32 kFullHdWidth = 1920;
constexpr UINT32 kFullHdHeight = 1080;

// The device stream's output type number `index`; the device's own stream
// number plays no part.
HRESULT DeviceType(IMFTransform* source, DWORD index, ComPtr<IMFMediaType>& type)
{
    return source->GetOutputAvailableType(0, index, type.ReleaseAndGetAddressOf());
}

// Indexes stay 0..n-1 in order of insertion. Growing may throw std::bad_alloc:
// the enumeration method that runs the build turns it into its result.
void Append(MediaTypeList& list, IMFMediaType* type)
{
    list.emplace(static_cast<std::uint32_t>(list.size()), ComPtr<IMFMediaType>(type));
}

void LogList(const char* prefix, const MediaTypeList& list)
{
    for (const auto& entry : list) {
        printlog_mediatype(prefix, entry.second.Get());
    }
}

}  // namespace

HRESULT CMft0::GenerateMFMediaTypeListFromDevice()
{
    const auto build = [this]() -> HRESULT {
        if (!m_pSourceTransform) {
            return S_OK;
        }
        m_listOfMediaTypesIn.clear();
        m_listOfMediaTypesOut.clear();
        HRESULT hr = CheckSupportFormat();
        if (FAILED(hr)) {
            return VEYRA_REPORT_FAILURE(hr);
        }
        if (m_bWebcamSupportYuy2 && m_bMft0InputYuy2) {
            hr = AddInputMediaTypeList(MFVideoFormat_YUY2);
            if (FAILED(hr)) {
                return VEYRA_REPORT_FAILURE(hr);
            }
        }
        // Without MJPG at the probe format the camera is not served: the YUY2
        // types stay in the input list, and no output list is built.
        if (!m_bWebcamSupportMjpg || !m_bMft0InputMjpg) {
            return E_FAIL;
        }
        hr = AddInputMediaTypeList(MFVideoFormat_MJPG);
        if (FAILED(hr)) {
            return VEYRA_REPORT_FAILURE(hr);
        }
        hr = AddOutputMediaTypeListBaseOnInput();
        if (FAILED(hr)) {
            hr = VEYRA_REPORT_FAILURE(hr);
        }
        return hr;
    };
    const HRESULT hr = build();
    LogList("GenerateMFMediaTypeListFromDevice, m_listOfMediaTypesIn::", m_listOfMediaTypesIn);
    LogList("GenerateMFMediaTypeListFromDevice, m_listOfMediaTypesOut::", m_listOfMediaTypesOut);
    return hr;
}

HRESULT CMft0::CheckSupportFormat()
{
    m_bWebcamSupportMjpg = FALSE;
    m_bWebcamSupportYuy2 = FALSE;
    m_bMft0InputMjpg = FALSE;
    m_bMft0InputYuy2 = FALSE;

    // Any failure to obtain a type ends the probe; the flags found so far stand.
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        if (FAILED(DeviceType(m_pSourceTransform.Get(), index, type))) {
            break;
        }
        FormatWidthHeightFps format;
        const HRESULT hr = GetFormatWidthHeightFps(type.Get(), format);
        if (FAILED(hr)) {
            VEYRA_REPORT_FAILURE(hr);
            break;
        }
        if (format.width == kProbeWidth && format.height == kProbeHeight &&
            format.fps == kProbeFps) {
            if (format.subtype == MFVideoFormat_MJPG) {
                m_bWebcamSupportMjpg = TRUE;
            } else if (format.subtype == MFVideoFormat_YUY2) {
                m_bWebcamSupportYuy2 = TRUE;
            }
        }
    }
    for (const GUID& subtype : m_supportedSubtypes) {
        if (subtype == MFVideoFormat_MJPG) {
            m_bMft0InputMjpg = TRUE;
        } else if (subtype == MFVideoFormat_YUY2) {
            m_bMft0InputYuy2 = TRUE;
        }
    }

    // The camera's and the transform's formats are paired by the caller.
    HRESULT hr = E_FAIL;
    if ((m_bWebcamSupportMjpg || m_bWebcamSupportYuy2) && (m_bMft0InputMjpg || m_bMft0InputYuy2)) {
        hr = S_OK;
    }
    VEYRA_LOG(Severity::Debug) << "hr:" << Hex(hr)
                               << ",m_bWebcamSupportMjpg:" << m_bWebcamSupportMjpg
                               << " ,m_bWebcamSupportYuy2:" << m_bWebcamSupportYuy2
                               << ", m_bMft0InputMjpg:" << m_bMft0InputMjpg
                               << ", m_bMft0InputYuy2:" << m_bMft0InputYuy2;
    return hr;
}

HRESULT CMft0::AddInputMediaTypeList(const GUID& subtype)
{
    if (!m_pSourceTransform) {
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        hr = DeviceType(m_pSourceTransform.Get(), index, type);
        if (hr == MF_E_NO_MORE_TYPES) {
            hr = S_OK;
            break;
        }
        if (FAILED(hr)) {
            break;
        }
        FormatWidthHeightFps format;
        hr = GetFormatWidthHeightFps(type.Get(), format);
        if (FAILED(hr)) {
            VEYRA_REPORT_FAILURE(hr);
            break;
        }
        // Strict in both directions, so the maximum depends on the device's
        // order: 1280x960 after 1280x720 does not raise it.
        if (format.width > CameraMaxWidth && format.height > CameraMaxHeight) {
            CameraMaxWidth = format.width;
            CameraMaxHeight = format.height;
        }
        if (format.subtype == subtype) {
            Append(m_listOfMediaTypesIn, type.Get());
        }
    }
    VEYRA_LOG(Severity::Info) << "camera max resolution, w:" << CameraMaxWidth.load()
                              << "max h:" << CameraMaxHeight.load();
    return hr;
}

// Only the last input entry's outcome is the result; a failure for an earlier
// entry is reported and the walk goes on.
HRESULT CMft0::AddOutputMediaTypeListBaseOnInput()
{
    FullHdOffered = 0;
    const bool superResolution = CurrentSettings.load().ulSuperResolution_Switch_Status != 0;
    HRESULT hr = S_OK;
    for (const auto& [index, entry] : m_listOfMediaTypesIn) {
        FormatWidthHeightFps format;
        hr = GetFormatWidthHeightFps(entry.Get(), format);
        if (FAILED(hr)) {
            return VEYRA_REPORT_FAILURE(hr);
        }
        const bool fullHdCompanion = superResolution && format.width == CameraMaxWidth &&
                                     format.height == CameraMaxHeight && format.width == kHdWidth &&
                                     format.height == kHdHeight;
        for (const GUID& subtype : m_supportedSubtypes) {
            if (subtype != format.subtype) {
                continue;
            }
            ComPtr<IMFMediaType> copy;
            hr = MFCreateMediaType(copy.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) {
                hr = entry->CopyAllItems(copy.Get());
            }
            if (SUCCEEDED(hr)) {
                hr = copy->SetGUID(MF_MT_SUBTYPE, subtype);
            }
            if (SUCCEEDED(hr)) {
                Append(m_listOfMediaTypesOut, copy.Get());
                if (fullHdCompanion) {
                    hr = AppendFullHdCompanion(entry.Get(), subtype);
                }
            }
            if (FAILED(hr)) {
                VEYRA_REPORT_FAILURE(hr);
                break;
            }
        }
    }
    return hr;
}

// Right after the source's own copy; a companion that cannot be made leaves
// that copy in place and FullHdOffered as it was.
HRESULT CMft0::AppendFullHdCompanion(IMFMediaType* source, const GUID& subtype)
{
    ComPtr<IMFMediaType> companion;
    HRESULT hr = MFCreateMediaType(companion.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = source->CopyAllItems(companion.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = companion->SetGUID(MF_MT_SUBTYPE, subtype);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeSize(companion.Get(), MF_MT_FRAME_SIZE, kFullHdWidth, kFullHdHeight);
    }
    if (SUCCEEDED(hr)) {
        Append(m_listOfMediaTypesOut, companion.Get());
        FullHdOffered = 1;
    }
    return hr;
}
