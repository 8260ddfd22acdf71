/*
 * Presents a list of media types as the output side of an IMFTransform. CreateDeviceStream builds
 * a media type object for each format and passes the list to the template in the header, which
 * stores it in a new object before giving out a pointer. A caller then walks the list through
 * GetOutputAvailableType; the other transform methods answer E_NOTIMPL without touching their
 * arguments. No method here changes the list, so it is read without a lock.
 */
#include "tools/devicestream/DeviceStream.h"

#include "platform/mf/Errors.h"
#include "platform/mf/NoThrow.h"

namespace veyra::devicestream {

HRESULT DeviceStream::GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex,
                                             IMFMediaType** ppType)
{
    if (ppType == nullptr) {
        return E_POINTER;
    }
    if (dwOutputStreamID != 0) {
        return MF_E_INVALIDSTREAMNUMBER;
    }
    // Callers count the index up from 0 until this answer: with eight types, 0 to 7 succeed and 8
    // ends the walk.
    if (dwTypeIndex >= types_.size()) {
        return MF_E_NO_MORE_TYPES;
    }
    // Hands out the stored object with a reference added, not a copy, so a change the caller makes
    // to the type shows in later calls.
    return types_[dwTypeIndex].CopyTo(ppType);
}

HRESULT DeviceStream::GetStreamLimits(DWORD*, DWORD*, DWORD*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetStreamCount(DWORD*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetInputStreamInfo(DWORD, MFT_INPUT_STREAM_INFO*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetAttributes(IMFAttributes**)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetInputStreamAttributes(DWORD, IMFAttributes**)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetOutputStreamAttributes(DWORD, IMFAttributes**)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::DeleteInputStream(DWORD)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::AddInputStreams(DWORD, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetInputAvailableType(DWORD, DWORD, IMFMediaType**)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::SetInputType(DWORD, IMFMediaType*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::SetOutputType(DWORD, IMFMediaType*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetInputCurrentType(DWORD, IMFMediaType**)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetOutputCurrentType(DWORD, IMFMediaType**)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetInputStatus(DWORD, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::GetOutputStatus(DWORD*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::SetOutputBounds(LONGLONG, LONGLONG)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::ProcessEvent(DWORD, IMFMediaEvent*)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::ProcessMessage(MFT_MESSAGE_TYPE, ULONG_PTR)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::ProcessInput(DWORD, IMFSample*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT DeviceStream::ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT CreateDeviceStream(const std::vector<VideoFormat>& formats, IMFTransform** stream)
{
    // Vector allocation can throw, so the whole build runs inside CallNoThrow.
    return CallNoThrow([&] {
        std::vector<ComPtr<IMFMediaType>> types;
        types.reserve(formats.size());
        for (const VideoFormat& format : formats) {
            ComPtr<IMFMediaType> type;
            const HRESULT hr = CreateVideoType(format, type.ReleaseAndGetAddressOf());
            // One failing format abandons the whole list; the types made so far are released with
            // the vector.
            if (FAILED(hr)) {
                return hr;
            }
            types.push_back(std::move(type));
        }
        // The empty argument list picks the template with its default class, DeviceStream. An
        // empty list of types is accepted, and the stream then answers MF_E_NO_MORE_TYPES at index
        // 0.
        return CreateDeviceStream<>(std::move(types), stream);
    });
}

}  // namespace veyra::devicestream
