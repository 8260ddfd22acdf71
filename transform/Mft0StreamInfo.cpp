// The transform's shape: one input and one output stream of whole samples, one
// buffer each, output samples provided by the transform.

#include "diagnostics/MediaTypeLog.h"
#include "diagnostics/ResultLog.h"
#include "transform/FirstCallsLog.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

using veyra::Hex;
using veyra::Severity;

namespace {

// Process-wide, as it lies outside the class; it is used only for calls that succeed.
std::atomic<std::int32_t> outputStreamInfoCalls{0};

constexpr DWORD kInputStreamFlags =
    MFT_INPUT_STREAM_WHOLE_SAMPLES | MFT_INPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER;
// MFT_OUTPUT_STREAM_PROVIDES_SAMPLES lets the caller leave pSample null in ProcessOutput, and
// DeliverOutput then falls back on the held camera sample.
constexpr DWORD kOutputStreamFlags =
    MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER |
    MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE | MFT_OUTPUT_STREAM_PROVIDES_SAMPLES;

}  // namespace

// Minimum and maximum are equal, so the stream count is fixed; this matches GetStreamCount and the
// refusals in AddInputStreams and DeleteInputStream. All four pointers are checked first, so on
// E_POINTER nothing has been written.
HRESULT CMft0::GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum,
                               DWORD* pdwOutputMinimum, DWORD* pdwOutputMaximum)
{
    HRESULT hr = S_OK;
    if (pdwInputMinimum == nullptr || pdwInputMaximum == nullptr || pdwOutputMinimum == nullptr ||
        pdwOutputMaximum == nullptr) {
        hr = E_POINTER;
    } else {
        *pdwInputMinimum = 1;
        *pdwInputMaximum = 1;
        *pdwOutputMinimum = 1;
        *pdwOutputMaximum = 1;
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::GetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams)
{
    HRESULT hr = S_OK;
    if (pcInputStreams == nullptr || pcOutputStreams == nullptr) {
        hr = E_POINTER;
    } else {
        *pcInputStreams = 1;
        *pcOutputStreams = 1;
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

// E_NOTIMPL tells the caller that the stream identifiers are the fixed 0 and 0.
HRESULT CMft0::GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*)
{
    VEYRA_LOG(Severity::Debug) << "hr:E_NOTIMPL";
    return E_NOTIMPL;
}

// The lock keeps m_pInputType from being reset by an end-of-streaming message between the test and
// the answer.
HRESULT CMft0::GetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo)
{
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        if (pStreamInfo == nullptr) {
            hr = VEYRA_REPORT_FAILURE(E_OUTOFMEMORY);
        } else if (dwInputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDSTREAMNUMBER);
        } else {
            printlog_mediatype("GetInputStreamInfo", m_pInputType.Get());
            if (!m_pInputType) {
                // Expected before the types are negotiated, so it is returned without a failure
                // report.
                hr = MF_E_TRANSFORM_TYPE_NOT_SET;
            } else {
                pStreamInfo->hnsMaxLatency = 0;
                pStreamInfo->dwFlags = kInputStreamFlags;
                // Zero for size and alignment states no minimum buffer size and no alignment need.
                pStreamInfo->cbSize = 0;
                pStreamInfo->cbAlignment = 0;
            }
        }
        VEYRA_LOG_EXIT(hr);
    }
    return hr;
}

HRESULT CMft0::GetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo)
{
    CriticalSectionLock lock(m_critSec);
    HRESULT hr = S_OK;
    if (pStreamInfo == nullptr) {
        hr = VEYRA_REPORT_FAILURE(E_OUTOFMEMORY);
    } else if (dwOutputStreamID != 0) {
        hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDSTREAMNUMBER);
    } else {
        // Each change of the effects switch is reported once, at the next call
        // of any object.
        const std::int32_t previous = PrevEnableEffects;
        const std::int32_t current = EnableEffects;
        if (previous != current) {
            VEYRA_LOG(Severity::Info)
                << "Changed EnableEffects from " << previous << " to " << current;
        }
        PrevEnableEffects = current;

        // Tested after the effects report, which therefore appears even while no output type is
        // set.
        if (!m_pOutputType) {
            hr = MF_E_TRANSFORM_TYPE_NOT_SET;
        } else {
            pStreamInfo->dwFlags = kOutputStreamFlags;
            pStreamInfo->cbSize = 0;
            pStreamInfo->cbAlignment = 0;
        }
    }
    // Failures are logged on each call, while successes go through the call counter because this
    // query can be frequent.
    if (FAILED(hr)) {
        VEYRA_LOG(Severity::Warning) << "hr:" << Hex(hr);
    } else {
        VEYRA_LOG_FIRST_CALLS(outputStreamInfoCalls, hr);
    }
    return hr;
}

HRESULT CMft0::DeleteInputStream(DWORD dwStreamID)
{
    // Stream 0 exists but is fixed, so removing it is not implemented; any other identifier is
    // invalid.
    const HRESULT hr = dwStreamID != 0 ? MF_E_INVALIDSTREAMNUMBER : E_NOTIMPL;
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs)
{
    HRESULT hr = E_NOTIMPL;
    // Only a request for zero streams with a valid array gets E_NOTIMPL; asking for one or more is
    // an invalid argument, since the maximum is 1.
    if (adwStreamIDs == nullptr || cStreams != 0) {
        hr = E_INVALIDARG;
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::SetOutputBounds(LONGLONG, LONGLONG)
{
    // The bounds are ignored, yet the call succeeds, so samples outside them are still processed.
    return S_OK;
}

HRESULT CMft0::ProcessEvent(DWORD, IMFMediaEvent*)
{
    VEYRA_LOG(Severity::Debug) << "do nothing";
    return E_NOTIMPL;
}
