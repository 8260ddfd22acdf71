// Input and output status, and the streaming messages.

#include "diagnostics/ResultLog.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

using veyra::Hex;
using veyra::Severity;

namespace {

// Answers null for a message without a name here, and ProcessMessage then logs its number instead.
const char* MessageName(MFT_MESSAGE_TYPE message)
{
    switch (message) {
        case MFT_MESSAGE_COMMAND_FLUSH:
            return "MFT_MESSAGE_COMMAND_FLUSH";
        case MFT_MESSAGE_COMMAND_DRAIN:
            return "MFT_MESSAGE_COMMAND_DRAIN";
        case MFT_MESSAGE_SET_D3D_MANAGER:
            return "MFT_MESSAGE_SET_D3D_MANAGER";
        case MFT_MESSAGE_NOTIFY_BEGIN_STREAMING:
            return "MFT_MESSAGE_NOTIFY_BEGIN_STREAMING";
        case MFT_MESSAGE_NOTIFY_END_STREAMING:
            return "MFT_MESSAGE_NOTIFY_END_STREAMING";
        case MFT_MESSAGE_NOTIFY_END_OF_STREAM:
            return "MFT_MESSAGE_NOTIFY_END_OF_STREAM";
        case MFT_MESSAGE_NOTIFY_START_OF_STREAM:
            return "MFT_MESSAGE_NOTIFY_START_OF_STREAM";
        default:
            return nullptr;
    }
}

}  // namespace

// Reports whether the single slot is free, the same test ProcessInput makes:
// MFT_INPUT_STATUS_ACCEPT_DATA while m_pSample is empty, 0 while a sample waits.
HRESULT CMft0::GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags)
{
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        if (pdwFlags == nullptr) {
            hr = VEYRA_REPORT_FAILURE(E_FAIL);
        } else if (dwInputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDSTREAMNUMBER);
        } else {
            *pdwFlags = m_pSample ? 0 : MFT_INPUT_STATUS_ACCEPT_DATA;
        }
    }
    // The flags are logged through the caller's pointer, so a null one needs its own branch.
    if (pdwFlags == nullptr) {
        VEYRA_LOG_EXIT(hr);
    } else {
        VEYRA_LOG(Severity::Debug) << "hr:" << Hex(hr) << "[out]*pdwFlags:" << Hex(*pdwFlags);
    }
    return hr;
}

// The counterpart of GetInputStatus: a held sample means that output is ready, so after a
// successful ProcessInput this reports ready and the input side reports 0.
HRESULT CMft0::GetOutputStatus(DWORD* pdwFlags)
{
    HRESULT hr = S_OK;
    {
        CriticalSectionLock lock(m_critSec);
        if (pdwFlags == nullptr) {
            hr = VEYRA_REPORT_FAILURE(E_OUTOFMEMORY);
        } else {
            *pdwFlags = m_pSample ? MFT_OUTPUT_STATUS_SAMPLE_READY : 0;
        }
    }
    if (pdwFlags == nullptr) {
        VEYRA_LOG_EXIT(hr);
    } else {
        VEYRA_LOG(Severity::Debug) << "hr:" << Hex(hr) << "[out]*pdwFlags:" << Hex(*pdwFlags);
    }
    return hr;
}

HRESULT CMft0::ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam)
{
    CriticalSectionLock lock(m_critSec);
    const auto parameter = static_cast<std::uint64_t>(ulParam);

    // Drops the waiting frame before logging; the switch below then answers S_OK through its
    // default case.
    if (eMessage == MFT_MESSAGE_COMMAND_FLUSH) {
        m_pSample.Reset();
    }

    if (const char* name = MessageName(eMessage)) {
        VEYRA_LOG(Severity::Debug) << name << " ,param:" << parameter;
    } else {
        VEYRA_LOG(Severity::Debug)
            << "Other message :" << static_cast<std::int32_t>(eMessage) << " ,param:" << parameter;
    }

    switch (eMessage) {
        case MFT_MESSAGE_SET_D3D_MANAGER:
            // The transform works on system memory only.
            return E_NOTIMPL;
        case MFT_MESSAGE_NOTIFY_BEGIN_STREAMING:
            // DmftStatus belongs to the process, so with several transform objects it shows the
            // latest message to any of them.
            DmftStatus = kDmftStatusStreaming;
            return S_OK;
        case MFT_MESSAGE_NOTIFY_END_STREAMING:
            // The media-type lists stay; the next enumeration rediscovers the
            // device source and the next request makes new stores.
            m_pInputStreamAttributes.Reset();
            m_pAttributes.Reset();
            m_pSourceTransform.Reset();
            // Without both types ProcessInput answers MF_E_NOTACCEPTING, so the types must be set
            // again before streaming can resume.
            m_pInputType.Reset();
            m_pOutputType.Reset();
            // Keeps a frame of the ended stream from being delivered after a restart;
            // ProcessOutput asks for more input instead.
            m_pSample.Reset();
            return S_OK;
        case MFT_MESSAGE_NOTIFY_END_OF_STREAM:
            // The held sample is kept, so the last frame can still be fetched.
            DmftStatus = kDmftStatusEndOfStream;
            return S_OK;
        // A drain needs no work here: at most one sample is waiting, and the next ProcessOutput
        // takes it.
        default:
            return S_OK;
    }
}
