/*
 * Builds camera formats and media types for tests, connects a camera's stream to the transform
 * under test, and reads back what the transform then offers. A connection wraps the stream in
 * device-stream attributes and puts them on the input stream's store, where the transform looks
 * for them. That has to happen before the first enumeration, which runs discovery. Types are
 * compared by a short text of subtype, size and rate, which the find methods search for in a new
 * enumeration on each call.
 */
#include "tests/transform/CameraFixture.h"

#include "transform/ProcessState.h"

using veyra::devicestream::CreateDeviceStream;
using veyra::devicestream::CreateDeviceStreamAttributes;
using veyra::devicestream::CreateVideoType;

// The last value asks for a default stride on the media type. Uncompressed YUY2 rows have a fixed
// length, so it is true here and false for MJPG.
VideoFormat Yuy2(UINT32 width, UINT32 height, UINT32 numerator, UINT32 denominator)
{
    return {MFVideoFormat_YUY2, width, height, numerator, denominator, true};
}

VideoFormat Mjpg(UINT32 width, UINT32 height, UINT32 numerator, UINT32 denominator)
{
    return {MFVideoFormat_MJPG, width, height, numerator, denominator, false};
}

ComPtr<IMFMediaType> MakeType(const VideoFormat& format)
{
    ComPtr<IMFMediaType> type;
    EXPECT_EQ(CreateVideoType(format, type.ReleaseAndGetAddressOf()), S_OK);
    return type;
}

// A null type reads as "none", so a failed search can be compared like any other result. The
// numbers start at zero because the calls' results are not checked.
std::string Describe(IMFMediaType* type)
{
    if (type == nullptr) {
        return "none";
    }
    GUID subtype{};
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 numerator = 0;
    UINT32 denominator = 0;
    type->GetGUID(MF_MT_SUBTYPE, &subtype);
    MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
    MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator);
    const char* name = subtype == MFVideoFormat_YUY2   ? "YUY2"
                       : subtype == MFVideoFormat_MJPG ? "MJPG"
                                                       : "other";
    return std::string(name) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
           std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::vector<std::string> Describe(const std::vector<ComPtr<IMFMediaType>>& types)
{
    std::vector<std::string> descriptions;
    for (const ComPtr<IMFMediaType>& type : types) {
        descriptions.push_back(Describe(type.Get()));
    }
    return descriptions;
}

// ASSERT leaves only the function it stands in. If the stream cannot be created, nothing is
// connected, but the calling test continues with the failure recorded.
void CameraTest::ConnectCamera(const std::vector<VideoFormat>& formats,
                               const DeviceStreamIdentity& identity)
{
    ComPtr<IMFTransform> stream;
    ASSERT_EQ(CreateDeviceStream(formats, stream.ReleaseAndGetAddressOf()), S_OK);
    ConnectStream(stream.Get(), identity);
}

void CameraTest::ConnectStream(IMFTransform* stream, const DeviceStreamIdentity& identity)
{
    // The fixture keeps its own pointer, since the one in ConnectCamera ends when that returns.
    // Tests can then reach the connected stream through camera_.
    camera_ = ComPtr<IMFTransform>(stream);
    ASSERT_EQ(
        CreateDeviceStreamAttributes(stream, identity, deviceStream_.ReleaseAndGetAddressOf()),
        S_OK);
    ComPtr<IMFAttributes> inputStore;
    ASSERT_EQ(transform_->GetInputStreamAttributes(0, inputStore.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(inputStore->SetUnknown(MFT_CONNECTED_STREAM_ATTRIBUTE, deviceStream_.Get()), S_OK);
}

// Changes one field by loading the whole record, editing the copy and storing it back. A store by
// another thread in between would be overwritten, so call this while nothing else writes the
// settings.
void CameraTest::SetSuperResolution(bool on)
{
    DmftSettings settings = CurrentSettings.load();
    settings.ulSuperResolution_Switch_Status = on ? 1 : 0;
    CurrentSettings.store(settings);
}

// Only the result counts: the type is dropped, and asking for index 0 is enough to start
// discovery.
HRESULT CameraTest::Discover()
{
    ComPtr<IMFMediaType> type;
    return transform_->GetInputAvailableType(0, 0, type.ReleaseAndGetAddressOf());
}

namespace {

// Any failure ends the list, not just the end of the types. After a failed discovery the list is
// therefore empty, and Discover is the way to see the error itself.
template <class Enumerate>
std::vector<ComPtr<IMFMediaType>> EnumerateAll(Enumerate enumerate)
{
    std::vector<ComPtr<IMFMediaType>> types;
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        if (FAILED(enumerate(index, type.ReleaseAndGetAddressOf()))) {
            return types;
        }
        types.push_back(type);
    }
}

// The whole text must match, the rate included: "YUY2 640x480 30/1" does not find the 15/1 type.
ComPtr<IMFMediaType> FindIn(const std::vector<ComPtr<IMFMediaType>>& types,
                            const std::string& description)
{
    for (const ComPtr<IMFMediaType>& type : types) {
        if (Describe(type.Get()) == description) {
            return type;
        }
    }
    return {};
}

}  // namespace

std::vector<ComPtr<IMFMediaType>> CameraTest::InputTypes()
{
    return EnumerateAll([this](DWORD index, IMFMediaType** type) {
        return transform_->GetInputAvailableType(0, index, type);
    });
}

std::vector<ComPtr<IMFMediaType>> CameraTest::OutputTypes()
{
    return EnumerateAll([this](DWORD index, IMFMediaType** type) {
        return transform_->GetOutputAvailableType(0, index, type);
    });
}

ComPtr<IMFMediaType> CameraTest::FindInput(const std::string& description)
{
    return FindIn(InputTypes(), description);
}

ComPtr<IMFMediaType> CameraTest::FindOutput(const std::string& description)
{
    return FindIn(OutputTypes(), description);
}

// The message must equal "HR=" plus the given digits exactly, so pass them as they are logged. A
// function that logged the value twice appears twice.
std::vector<std::string> CameraTest::Reporters(const std::string& hex) const
{
    std::vector<std::string> functions;
    for (const veyra::LoggedRecord& record : log_->records()) {
        if (record.message == "HR=" + hex) {
            functions.push_back(record.function);
        }
    }
    return functions;
}
