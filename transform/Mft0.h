#pragma once
// CMft0: the camera effects transform. One object serves one camera stream
// pipeline; the frame server drives it through IMFTransform.

#include "platform/atl/ComObject.h"
#include "platform/com/CriticalSection.h"
#include "platform/mf/Errors.h"
#include "platform/mf/Transform.h"
#include "platform/rpc/Rpc.h"
#include "platform/winrt/Inspectable.h"
#include "plugins/Connection.h"
#include "veyra/DmftRpc.h"
#include "veyra/DmftSettings.h"
#include "veyra/FrameRecord.h"
#include "veyra/IMft0.h"

#include <turbojpeg.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

struct LockedFrame;
class VideoBufferLock;

class CMft0 : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
              public ATL::CComCoClass<CMft0, &CLSID_Mft0>,
              public IMft0,
              public IMFTransform,
              public IInspectable {
public:
    CMft0();
    ~CMft0();
    CMft0(const CMft0&) = delete;
    CMft0& operator=(const CMft0&) = delete;

    BEGIN_COM_MAP(CMft0)
    COM_INTERFACE_ENTRY(IMft0)
    COM_INTERFACE_ENTRY(IMFTransform)
    COM_INTERFACE_ENTRY(IInspectable)
    END_COM_MAP()

    // IMft0
    HRESULT STDMETHODCALLTYPE UpdateDsp(UINT uiPercentOfScreen) override;
    HRESULT STDMETHODCALLTYPE Enable() override;
    HRESULT STDMETHODCALLTYPE Disable() override;
    HRESULT STDMETHODCALLTYPE GetDspSetting(UINT* puiPercentOfScreen, BOOL* pIsEnabled) override;

    // IInspectable
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* iidCount, IID** iids) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) override;
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* trustLevel) override;

    // IMFTransform: stream description, attribute stores, status and messages
    HRESULT STDMETHODCALLTYPE GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum,
                                              DWORD* pdwOutputMinimum,
                                              DWORD* pdwOutputMaximum) override;
    HRESULT STDMETHODCALLTYPE GetStreamCount(DWORD* pcInputStreams,
                                             DWORD* pcOutputStreams) override;
    HRESULT STDMETHODCALLTYPE GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs,
                                           DWORD dwOutputIDArraySize, DWORD* pdwOutputIDs) override;
    HRESULT STDMETHODCALLTYPE GetInputStreamInfo(DWORD dwInputStreamID,
                                                 MFT_INPUT_STREAM_INFO* pStreamInfo) override;
    HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD dwOutputStreamID,
                                                  MFT_OUTPUT_STREAM_INFO* pStreamInfo) override;
    HRESULT STDMETHODCALLTYPE GetAttributes(IMFAttributes** pAttributes) override;
    HRESULT STDMETHODCALLTYPE GetInputStreamAttributes(DWORD dwInputStreamID,
                                                       IMFAttributes** pAttributes) override;
    HRESULT STDMETHODCALLTYPE GetOutputStreamAttributes(DWORD dwOutputStreamID,
                                                        IMFAttributes** pAttributes) override;
    HRESULT STDMETHODCALLTYPE DeleteInputStream(DWORD dwStreamID) override;
    HRESULT STDMETHODCALLTYPE AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs) override;
    HRESULT STDMETHODCALLTYPE GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags) override;
    HRESULT STDMETHODCALLTYPE GetOutputStatus(DWORD* pdwFlags) override;
    HRESULT STDMETHODCALLTYPE SetOutputBounds(LONGLONG hnsLowerBound,
                                              LONGLONG hnsUpperBound) override;
    HRESULT STDMETHODCALLTYPE ProcessEvent(DWORD dwInputStreamID, IMFMediaEvent* pEvent) override;
    HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam) override;

    // IMFTransform: media types
    HRESULT STDMETHODCALLTYPE GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex,
                                                    IMFMediaType** ppType) override;
    HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex,
                                                     IMFMediaType** ppType) override;
    HRESULT STDMETHODCALLTYPE SetInputType(DWORD dwInputStreamID, IMFMediaType* pType,
                                           DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType,
                                            DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD dwInputStreamID,
                                                  IMFMediaType** ppType) override;
    HRESULT STDMETHODCALLTYPE GetOutputCurrentType(DWORD dwOutputStreamID,
                                                   IMFMediaType** ppType) override;

    // IMFTransform: sample flow
    HRESULT STDMETHODCALLTYPE ProcessInput(DWORD dwInputStreamID, IMFSample* pSample,
                                           DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                            MFT_OUTPUT_DATA_BUFFER* pOutputSamples,
                                            DWORD* pdwStatus) override;

    // Applies a settings record to the whole process; uses no object state.
    static void SetSettingsFromStructure(DmftSettings settings);

    // The control server's thread: it serves the control endpoint with the
    // callbacks below until the process's RPC server stops listening. The
    // object that starts it may be gone long before, so the thread gets no
    // object at all.
    static void RpcWorkerThread();
    // Stops the control server, if one serves.
    static void StopRpcServer();

    // The control server's callbacks; they use only process-wide state.
    static std::int32_t RPC_D_RemoteOpen(RPC_BINDING_HANDLE* hBinding, std::u16string* client,
                                         std::int32_t* cchBuffer, std::u16string* reply,
                                         RpcContextHandle* pphContext);
    static void RPC_D_RemoteClose(RpcContextHandle* pphContext);
    static std::int32_t RPC_D_ExecuteCommand(RpcContextHandle phContext, std::u16string* client,
                                             std::uint32_t cmd, std::u16string* msg,
                                             std::int32_t* pcchOut, std::u16string* reply,
                                             std::int64_t* llValue);

    // Reads the settings file of the install folder (writing the defaults there when
    // it is missing) and applies what it holds; uses no object state.
    static void LoadSettingsFile();

    // Sets up the process's log file (once per process) and hands its appender to
    // the plug-ins this object loaded. Always 0.
    int InitLogging();

    // Dumps the bytes of an MJPG buffer to a file named from szPathPrefix and the
    // type's frame size; other subtypes are not dumped.
    HRESULT DebugDumpMfMediaBuf(IMFMediaBuffer* pMediaBufIn, const char* szPathPrefix,
                                IMFMediaType* pMediaType);

private:
    friend struct Mft0TestPeer;

    // Once per process: starts the hardware inventory on a detached thread of
    // its own. Uses nothing of the object.
    void RetrieveHardwareInfo();

    // The frame path: reads the frame from `in` and leaves the result in `out`.
    HRESULT OnProcessOutput(IMFMediaBuffer* in, IMFMediaBuffer* out);

    // Steps of the frame path; their records are OnProcessOutput's.
    HRESULT ProcessFrame(const char* onProcessOutput, IMFMediaBuffer* input,
                         IMFMediaBuffer* output);
    HRESULT PassFrameUnchanged(const char* onProcessOutput, IMFMediaBuffer* input,
                               IMFMediaBuffer* output);
    HRESULT LockFrameBuffers(const char* onProcessOutput, VideoBufferLock& inputLock,
                             VideoBufferLock& outputLock, LockedFrame& in, LockedFrame& out,
                             UINT32& width, UINT32& height);
    void ApplyPluginSwitches();
    HRESULT DecodeMjpg(IMFMediaBuffer* input, UINT32 width, UINT32 height, HRESULT& unlocked);
    // Runs the enabled plug-ins; gives the work image the chain ended on.
    cv::Mat RunPlugins(DmftSettings& settings);
    void AddFrameRateLine();
    HRESULT EncodeMjpg(const cv::Mat& image, IMFMediaBuffer* output, const LockedFrame& out);

    // Steps of ProcessOutput that run under the lock.
    HRESULT DeliverOutput(const char* processOutput, DWORD dwFlags, DWORD cOutputBufferCount,
                          MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus);

    // Appends the four stage statistics of the previous call to the overlay list.
    void AddStageStatistics();

    // The default stride of the current input type, computed and stored in the
    // type when it carries none. The input type must be set.
    HRESULT GetDefaultStride(LONG* plStride);

    // What discovery reaches on its way to the device stream's transform. The
    // enumeration methods drop these only after leaving m_critSec.
    struct DeviceSourceLinks {
        ComPtr<IMFAttributes> deviceStream;
        ComPtr<IUnknown> connectionPoint;
    };

    // Media-type lists, built from the device stream's types; all run under m_critSec.
    HRESULT DiscoverDeviceSource(DeviceSourceLinks& links);
    HRESULT GenerateMFMediaTypeListFromDevice();
    HRESULT CheckSupportFormat();
    HRESULT AddInputMediaTypeList(const GUID& subtype);
    HRESULT AddOutputMediaTypeListBaseOnInput();
    HRESULT AppendFullHdCompanion(IMFMediaType* source, const GUID& subtype);

    // Lookups of the negotiation methods; all run under m_critSec.
    HRESULT GetMediaType(DWORD dwStreamID, DWORD dwTypeIndex, IMFMediaType** ppType);
    HRESULT GetMediaTypeOut(DWORD dwStreamID, DWORD dwTypeIndex, IMFMediaType** ppType);
    HRESULT IsMediaTypeSupported(DWORD dwStreamID, IMFMediaType* pType, IMFMediaType** ppMatch);

    FrameRecord m_frameRecord;
    cv::Mat m_matWork;
    cv::Mat m_matFrame;
    tjhandle m_tjDecompressor = nullptr;
    tjhandle m_tjCompressor = nullptr;
    CRITICAL_SECTION m_critSec{};
    ComPtr<IMFSample> m_pSample;
    ComPtr<IMFMediaType> m_pInputType;
    ComPtr<IMFMediaType> m_pOutputType;
    ComPtr<IMFAttributes> m_pInputStreamAttributes;
    ComPtr<IMFAttributes> m_pAttributes;
    GUID m_streamCategory = GUID_NULL;
    ComPtr<IMFTransform> m_pSourceTransform;
    std::uint32_t uiPercentOfScreen = 50;
    std::map<std::uint32_t, ComPtr<IMFMediaType>> m_listOfMediaTypesIn;
    std::map<std::uint32_t, ComPtr<IMFMediaType>> m_listOfMediaTypesOut;
    BOOL m_bWebcamSupportMjpg = FALSE;
    BOOL m_bWebcamSupportYuy2 = FALSE;
    BOOL m_bMft0InputMjpg = FALSE;
    BOOL m_bMft0InputYuy2 = FALSE;
    GUID m_supportedSubtypes[2];
    Connection m_connection;
    std::thread m_rpcThread;
    std::int64_t m_tsProcessStart = 0;
    std::int64_t m_tsDecoded = 0;
    std::int64_t m_tsTransformed = 0;
    std::int64_t m_tsEncoded = 0;
    std::int64_t m_tsProcessEnd = 0;
    double m_fpsMin = 100.0;
    double m_fpsMax = 0.0;
    double m_maxFrameDur = 0.0;
    double m_maxBeforeTransformDur = 0.0;
    double m_maxTransformDur = 0.0;
    double m_maxCompressDur = 0.0;
    std::uint64_t m_fpsMinFrame = 0;
    std::uint64_t m_fpsMaxFrame = 0;
    std::uint64_t m_maxFrameDurFrame = 0;
    std::uint64_t m_maxBeforeTransformDurFrame = 0;
    std::uint64_t m_maxTransformDurFrame = 0;
    std::uint64_t m_maxCompressDurFrame = 0;
    std::map<std::string, double> m_pluginMaxDur;
    std::map<std::string, std::uint64_t> m_pluginMaxDurFrame;

    // The MJPG encoder's destination, sized for the worst case of the frame.
    // Left uninitialised: the encoder writes what the copy then reads.
    std::unique_ptr<unsigned char[]> m_jpegScratch;
    std::size_t m_jpegScratchSize = 0;

    // The settings record the plug-ins are given: a tear-free copy of the record
    // in force, renewed before the plug-ins of each processed frame and kept at
    // this address for the object's life.
    DmftSettings m_frameSettings;
};

// Steady-clock time in nanoseconds, the unit of every stage stamp.
std::int64_t SteadyNowNs();
