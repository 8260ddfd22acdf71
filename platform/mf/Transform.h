/*
 * Declares the contract between a pipeline and a media transform. A client agrees on media types
 * for the streams, reads the stream information to learn how samples must be allocated, then feeds
 * samples with ProcessInput and collects results with ProcessOutput. Messages steer streaming
 * around that loop, for instance to flush or drain it. The structures and constants are part of
 * the binary interface, so field order, widths and values must stay as they are.
 */
#pragma once
// IMFTransform: the Media Foundation transform interface, with its structures,
// flags and messages.

#include "platform/mf/MediaEvent.h"
#include "platform/mf/MediaType.h"
#include "platform/mf/Sample.h"

struct MFT_INPUT_STREAM_INFO {
    // Counted in units of 100 nanoseconds, as sample times are: 10,000 is one millisecond.
    LONGLONG hnsMaxLatency;
    DWORD dwFlags;
    DWORD cbSize;
    // Matters for a transform that must see data ahead of the current position before it can
    // produce output.
    DWORD cbMaxLookahead;
    DWORD cbAlignment;
};

// Tells the client how to allocate output samples, and through dwFlags whether it has to. Ask
// again after a type change, since the size usually depends on the format.
struct MFT_OUTPUT_STREAM_INFO {
    DWORD dwFlags;
    DWORD cbSize;
    DWORD cbAlignment;
};

// One element per output stream in the array given to ProcessOutput. It is both input and output:
// the client fills in the stream and usually the sample, and the transform fills in the status and
// events.
struct MFT_OUTPUT_DATA_BUFFER {
    DWORD dwStreamID;
    // Supplied by the client, or null when the transform allocates samples itself (see
    // MFT_OUTPUT_STREAM_PROVIDES_SAMPLES); in that case the client must release the sample it gets
    // back.
    IMFSample* pSample;
    DWORD dwStatus;
    // Set to null before the call; if the transform returns a collection here, the client releases
    // it.
    IMFCollection* pEvents;
};

// The fixed 32-bit underlying type keeps the size of the ProcessMessage argument the same for
// every compiler. The value ranges do not separate commands from notifications: two COMMAND
// messages sit among the NOTIFY values from 0x10000000.
enum MFT_MESSAGE_TYPE : std::int32_t {
    // Flush discards the data the transform holds, while drain asks it to turn that data into
    // output first; mixing them up loses the last frames.
    MFT_MESSAGE_COMMAND_FLUSH = 0x00000000,
    MFT_MESSAGE_COMMAND_DRAIN = 0x00000001,
    MFT_MESSAGE_SET_D3D_MANAGER = 0x00000002,
    MFT_MESSAGE_DROP_SAMPLES = 0x00000003,
    MFT_MESSAGE_COMMAND_TICK = 0x00000004,
    MFT_MESSAGE_NOTIFY_BEGIN_STREAMING = 0x10000000,
    MFT_MESSAGE_NOTIFY_END_STREAMING = 0x10000001,
    MFT_MESSAGE_NOTIFY_END_OF_STREAM = 0x10000002,
    MFT_MESSAGE_NOTIFY_START_OF_STREAM = 0x10000003,
    MFT_MESSAGE_NOTIFY_RELEASE_RESOURCES = 0x10000004,
    MFT_MESSAGE_NOTIFY_REACQUIRE_RESOURCES = 0x10000005,
    MFT_MESSAGE_NOTIFY_EVENT = 0x10000006,
    MFT_MESSAGE_COMMAND_SET_OUTPUT_STREAM_STATE = 0x10000007,
    MFT_MESSAGE_COMMAND_FLUSH_OUTPUT_STREAM = 0x10000008,
    MFT_MESSAGE_COMMAND_MARKER = 0x20000000,
};

// _MFT_INPUT_STREAM_INFO_FLAGS
constexpr DWORD MFT_INPUT_STREAM_WHOLE_SAMPLES = 0x1;
constexpr DWORD MFT_INPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER = 0x2;
constexpr DWORD MFT_INPUT_STREAM_FIXED_SAMPLE_SIZE = 0x4;
constexpr DWORD MFT_INPUT_STREAM_HOLDS_BUFFERS = 0x8;
// The transform keeps the sample without a reference of its own, so the client must keep it alive
// and unchanged until the transform is done with it.
constexpr DWORD MFT_INPUT_STREAM_DOES_NOT_ADDREF = 0x100;
constexpr DWORD MFT_INPUT_STREAM_REMOVABLE = 0x200;
constexpr DWORD MFT_INPUT_STREAM_OPTIONAL = 0x400;
// Input and output flags share numbers with different meanings: 0x800 is in-place processing here
// but a removable stream in the output set, and 0x100 and 0x200 differ as well. Test dwFlags only
// against the set of its own structure.
constexpr DWORD MFT_INPUT_STREAM_PROCESSES_IN_PLACE = 0x800;

// _MFT_OUTPUT_STREAM_INFO_FLAGS
constexpr DWORD MFT_OUTPUT_STREAM_WHOLE_SAMPLES = 0x1;
constexpr DWORD MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER = 0x2;
constexpr DWORD MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE = 0x4;
constexpr DWORD MFT_OUTPUT_STREAM_DISCARDABLE = 0x8;
constexpr DWORD MFT_OUTPUT_STREAM_OPTIONAL = 0x10;
constexpr DWORD MFT_OUTPUT_STREAM_PROVIDES_SAMPLES = 0x100;
// Unlike PROVIDES_SAMPLES, this leaves the choice to the client: it may pass its own sample or
// null.
constexpr DWORD MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES = 0x200;
constexpr DWORD MFT_OUTPUT_STREAM_LAZY_READ = 0x400;
constexpr DWORD MFT_OUTPUT_STREAM_REMOVABLE = 0x800;

// Status flags of GetInputStatus and GetOutputStatus.
constexpr DWORD MFT_INPUT_STATUS_ACCEPT_DATA = 0x1;
// Has the same value as the input flag above, so it is meaningful only for the result of
// GetOutputStatus.
constexpr DWORD MFT_OUTPUT_STATUS_SAMPLE_READY = 0x1;

// _MFT_SET_TYPE_FLAGS
constexpr DWORD MFT_SET_TYPE_TEST_ONLY = 0x1;

// _MFT_PROCESS_OUTPUT_FLAGS and status
constexpr DWORD MFT_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER = 0x1;
// Reported through pdwStatus of ProcessOutput, not passed in dwFlags; the client must then query
// the streams again and set their types.
constexpr DWORD MFT_PROCESS_OUTPUT_STATUS_NEW_STREAMS = 0x100;

struct IMFTransform : IUnknown {
    VEYRA_INTERFACE_ID(0xbf94c121, 0x5b05, 0x4e6f, 0x80, 0x00, 0xba, 0x59, 0x89, 0x61, 0x41, 0x4d);

    virtual HRESULT STDMETHODCALLTYPE GetStreamLimits(DWORD* pdwInputMinimum,
                                                      DWORD* pdwInputMaximum,
                                                      DWORD* pdwOutputMinimum,
                                                      DWORD* pdwOutputMaximum) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamCount(DWORD* pcInputStreams,
                                                     DWORD* pcOutputStreams) = 0;
    // The array sizes count elements, not bytes, and must cover the counts from GetStreamCount. A
    // transform whose streams are simply numbered from 0 may answer E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs,
                                                   DWORD dwOutputIDArraySize,
                                                   DWORD* pdwOutputIDs) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputStreamInfo(DWORD dwInputStreamID,
                                                         MFT_INPUT_STREAM_INFO* pStreamInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD dwOutputStreamID,
                                                          MFT_OUTPUT_STREAM_INFO* pStreamInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributes(IMFAttributes** pAttributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputStreamAttributes(DWORD dwInputStreamID,
                                                               IMFAttributes** pAttributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStreamAttributes(DWORD dwOutputStreamID,
                                                                IMFAttributes** pAttributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteInputStream(DWORD dwStreamID) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs) = 0;
    // Enumerated by raising dwTypeIndex from 0 until the call fails with MF_E_NO_MORE_TYPES. The
    // list can change once a type is set on the other side.
    virtual HRESULT STDMETHODCALLTYPE GetInputAvailableType(DWORD dwInputStreamID,
                                                            DWORD dwTypeIndex,
                                                            IMFMediaType** ppType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD dwOutputStreamID,
                                                             DWORD dwTypeIndex,
                                                             IMFMediaType** ppType) = 0;
    // With MFT_SET_TYPE_TEST_ONLY the type is checked but not applied, so the current type stays
    // in force. A null type clears the one that was set.
    virtual HRESULT STDMETHODCALLTYPE SetInputType(DWORD dwInputStreamID, IMFMediaType* pType,
                                                   DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType,
                                                    DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD dwInputStreamID,
                                                          IMFMediaType** ppType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputCurrentType(DWORD dwOutputStreamID,
                                                           IMFMediaType** ppType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStatus(DWORD* pdwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputBounds(LONGLONG hnsLowerBound,
                                                      LONGLONG hnsUpperBound) = 0;
    virtual HRESULT STDMETHODCALLTYPE ProcessEvent(DWORD dwInputStreamID,
                                                   IMFMediaEvent* pEvent) = 0;
    // The meaning of ulParam depends on the message: it is an interface pointer for
    // MFT_MESSAGE_SET_D3D_MANAGER, which is why it is pointer-sized.
    virtual HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE eMessage,
                                                     ULONG_PTR ulParam) = 0;
    // A transform that cannot take more data refuses with MF_E_NOTACCEPTING; the client then
    // collects output and offers the same sample again.
    virtual HRESULT STDMETHODCALLTYPE ProcessInput(DWORD dwInputStreamID, IMFSample* pSample,
                                                   DWORD dwFlags) = 0;
    // MF_E_TRANSFORM_NEED_MORE_INPUT is the normal end of a round of output and sends the client
    // back to ProcessInput. One input may yield several outputs or none, so the client repeats
    // this call until it gets that answer.
    virtual HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                                    MFT_OUTPUT_DATA_BUFFER* pOutputSamples,
                                                    DWORD* pdwStatus) = 0;

protected:
    ~IMFTransform() = default;
};

inline constexpr IID IID_IMFTransform = IMFTransform::kIid;
