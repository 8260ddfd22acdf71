// CMft0's life cycle and its two small interfaces, IMft0 and IInspectable.

#include "transform/Mft0.h"

#include "diagnostics/Log.h"
#include "diagnostics/ResultLog.h"
#include "platform/mf/Guids.h"
#include "platform/resources/ModuleFile.h"
#include "transform/ControlServer.h"
#include "transform/ProcessState.h"
#include "transform/SettingsStartup.h"

#include <chrono>

using veyra::Severity;

std::int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// Every construction resets the process-wide switches, also while other
// objects of the process exist: the newest pipeline decides.
void ResetProcessState()
{
    SettingsChanged = 0;
    PrevEnableEffects = 0;
    EnableEffects = 0;
    UpscaleActive = 0;
    FullHdOffered = 0;
    CameraMaxWidth = 0;
    CameraMaxHeight = 0;
    DmftStatus = kDmftStatusConstructed;
}

}  // namespace

CMft0::CMft0()
{
    m_frameRecord.createTimeNs = SteadyNowNs();

    // A handle that could not be made stays null; every decode or encode with
    // it then fails on its own.
    m_tjDecompressor = tjInitDecompress();
    m_tjCompressor = tjInitCompress();

    m_supportedSubtypes[0] = MFVideoFormat_MJPG;
    m_supportedSubtypes[1] = MFVideoFormat_YUY2;

    // The plug-ins load whatever the loader finds, also none. Only a file whose
    // existence cannot be told stops the construction, and then the codec
    // handles would have no destructor to free them.
    try {
        m_connection.loadTransforms();
    } catch (...) {
        tjDestroy(m_tjDecompressor);
        tjDestroy(m_tjCompressor);
        throw;
    }

    const std::int64_t now = SteadyNowNs();
    m_tsProcessStart = now;
    m_tsDecoded = now;
    m_tsTransformed = now;
    m_tsEncoded = now;
    m_tsProcessEnd = now;

    InitializeCriticalSection(&m_critSec);

    ResetProcessState();

    VEYRA_LOG(Severity::Info) << "Init DMFT0";
    InitSettings();

    // A thread that cannot be started fails the construction, and then no
    // destructor frees what the object holds. The control server is started
    // by the first transform of the process (and again after one has ended);
    // its thread claims it or ends at once.
    try {
        RetrieveHardwareInfo();
        if (LiveRpcServerHost.load() == nullptr) {
            // The thread, and once it serves the RPC runtime too, run the
            // module's code for the rest of the process, whoever frees the
            // module: the reference taken here is never given back.
            HMODULE module = nullptr;
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCWSTR>(&LiveRpcServerHost), &module);
            m_rpcThread = std::thread(&CMft0::RpcWorkerThread);
            m_rpcThread.detach();
        }
    } catch (...) {
        DeleteCriticalSection(&m_critSec);
        tjDestroy(m_tjDecompressor);
        tjDestroy(m_tjCompressor);
        throw;
    }
}

CMft0::~CMft0()
{
    VEYRA_LOG(Severity::Info) << "CMft0 quit";

    if (m_tjDecompressor != nullptr) {
        tjDestroy(m_tjDecompressor);
    }
    if (m_tjCompressor != nullptr) {
        tjDestroy(m_tjCompressor);
    }

    m_pInputStreamAttributes.Reset();
    m_pAttributes.Reset();
    m_pSourceTransform.Reset();
    m_pInputType.Reset();
    m_pOutputType.Reset();
    m_pSample.Reset();

    DmftStatus = kDmftStatusDestroyed;

    DeleteCriticalSection(&m_critSec);
}

HRESULT CMft0::UpdateDsp(UINT percentOfScreen)
{
    uiPercentOfScreen = percentOfScreen;
    return S_OK;
}

HRESULT CMft0::Enable()
{
    EnableEffects = 1;
    return S_OK;
}

HRESULT CMft0::Disable()
{
    EnableEffects = 0;
    return S_OK;
}

HRESULT CMft0::GetDspSetting(UINT* puiPercentOfScreen, BOOL* pIsEnabled)
{
    HRESULT hr = S_OK;
    if (puiPercentOfScreen == nullptr || pIsEnabled == nullptr) {
        hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
    } else {
        *puiPercentOfScreen = uiPercentOfScreen;
        *pIsEnabled = EnableEffects.load();
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::GetIids(ULONG* iidCount, IID** iids)
{
    HRESULT hr = S_OK;
    if (iidCount == nullptr || iids == nullptr) {
        hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
    } else {
        *iids = nullptr;
        *iidCount = 0;
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::GetRuntimeClassName(HSTRING* className)
{
    HRESULT hr = S_OK;
    if (className == nullptr) {
        hr = E_INVALIDARG;
    } else {
        hr = WindowsCreateString(u"", 0, className);
        if (FAILED(hr)) {
            hr = E_OUTOFMEMORY;
        }
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::GetTrustLevel(TrustLevel* trustLevel)
{
    HRESULT hr = S_OK;
    if (trustLevel == nullptr) {
        hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
    } else {
        *trustLevel = BaseTrust;
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}
