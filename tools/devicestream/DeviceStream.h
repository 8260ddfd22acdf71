#pragma once
// The transform of one camera device stream, as the frame server and the camera
// driver present it to the stream's plug-in: its output stream 0 offers the
// camera's media types. Operations a camera stream does not yet serve here
// answer E_NOTIMPL; a test double derives from the class and overrides the
// calls it makes fail.

#include "platform/atl/ComObject.h"
#include "platform/mf/Transform.h"
#include "tools/devicestream/VideoFormat.h"

#include <utility>
#include <vector>

namespace veyra::devicestream {

class DeviceStream : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>, public IMFTransform {
public:
    DeviceStream(const DeviceStream&) = delete;
    DeviceStream& operator=(const DeviceStream&) = delete;

    BEGIN_COM_MAP(DeviceStream)
    COM_INTERFACE_ENTRY(IMFTransform)
    END_COM_MAP()

    // The types on offer, in the device's order. They are set once, before the
    // stream is handed to anyone, and handed out as these very objects.
    void Offer(std::vector<ComPtr<IMFMediaType>> types) noexcept { types_ = std::move(types); }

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
    HRESULT STDMETHODCALLTYPE GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex,
                                                    IMFMediaType** ppType) override;
    // The camera's types on stream 0; MF_E_NO_MORE_TYPES past the last one.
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
    HRESULT STDMETHODCALLTYPE GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags) override;
    HRESULT STDMETHODCALLTYPE GetOutputStatus(DWORD* pdwFlags) override;
    HRESULT STDMETHODCALLTYPE SetOutputBounds(LONGLONG hnsLowerBound,
                                              LONGLONG hnsUpperBound) override;
    HRESULT STDMETHODCALLTYPE ProcessEvent(DWORD dwInputStreamID, IMFMediaEvent* pEvent) override;
    HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam) override;
    HRESULT STDMETHODCALLTYPE ProcessInput(DWORD dwInputStreamID, IMFSample* pSample,
                                           DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                            MFT_OUTPUT_DATA_BUFFER* pOutputSamples,
                                            DWORD* pdwStatus) override;

protected:
    DeviceStream() = default;
    ~DeviceStream() = default;

private:
    std::vector<ComPtr<IMFMediaType>> types_;
};

// Creates a device stream of class `Stream` (DeviceStream or a test double
// derived from it) offering `types`.
template <class Stream = DeviceStream>
HRESULT CreateDeviceStream(std::vector<ComPtr<IMFMediaType>> types, IMFTransform** stream)
{
    if (stream == nullptr) {
        return E_POINTER;
    }
    *stream = nullptr;
    ATL::CComObject<Stream>* object = nullptr;
    const HRESULT hr = ATL::CComObject<Stream>::CreateInstance(&object);
    if (FAILED(hr)) {
        return hr;
    }
    object->Offer(std::move(types));
    object->AddRef();
    *stream = object;
    return S_OK;
}

// A device stream offering one type for each of `formats`, in that order.
HRESULT CreateDeviceStream(const std::vector<VideoFormat>& formats, IMFTransform** stream);

}  // namespace veyra::devicestream
