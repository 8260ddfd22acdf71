// The camera device stream that the tests and the frame server host connect to
// the transform.

#include "tests/transform/CameraFixture.h"
#include "tools/devicestream/CameraPresets.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using veyra::devicestream::CreateDeviceStream;
using veyra::devicestream::CreateDeviceStreamAttributes;
using veyra::devicestream::Webcam1080p;
using veyra::devicestream::Webcam720p;

namespace {

// Asks for index 0, 1, 2 and so on until the answer is not S_OK. Any failure ends the list just as
// MF_E_NO_MORE_TYPES does, so a stream that fails at once gives an empty list.
std::vector<ComPtr<IMFMediaType>> StreamTypes(IMFTransform* stream)
{
    std::vector<ComPtr<IMFMediaType>> types;
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        if (stream->GetOutputAvailableType(0, index, type.ReleaseAndGetAddressOf()) != S_OK) {
            return types;
        }
        types.push_back(type);
    }
}

// EXPECT is used because GoogleTest's ASSERT macros return without a value and do not compile in a
// function that returns one. The test goes on after a failure here.
ComPtr<IMFTransform> MakeStream(const std::vector<VideoFormat>& formats)
{
    ComPtr<IMFTransform> stream;
    EXPECT_EQ(CreateDeviceStream(formats, stream.ReleaseAndGetAddressOf()), S_OK);
    return stream;
}

// The order is by subtype, then size upwards, then rate downwards.
TEST(CameraDeviceStream, PresetsListSmallerSizesAndHigherRatesFirst)
{
    EXPECT_THAT(Describe(StreamTypes(MakeStream(Webcam720p()).Get())),
                ElementsAre("YUY2 640x480 30/1", "YUY2 640x480 15/1", "YUY2 1280x720 30/1",
                            "YUY2 1280x720 15/1", "MJPG 640x480 30/1", "MJPG 640x480 15/1",
                            "MJPG 1280x720 30/1", "MJPG 1280x720 15/1"));
    const std::vector<ComPtr<IMFMediaType>> fullHd = StreamTypes(MakeStream(Webcam1080p()).Get());
    ASSERT_EQ(fullHd.size(), 12u);
    // With two rates for each size, two smaller sizes fill indexes 0 to 3, so index 4 begins the
    // third. Index 11 is the last of the twelve entries.
    EXPECT_EQ(Describe(fullHd[4].Get()), "YUY2 1920x1080 30/1");
    EXPECT_EQ(Describe(fullHd[11].Get()), "MJPG 1920x1080 15/1");
}

// YUY2 takes two bytes a pixel: 1280 x 2 = 2560 bytes a row, and 2560 x 720 = 1843200 a frame.
// MJPG frames are compressed and vary in size, so neither attribute is set.
TEST(CameraDeviceStream, TypesDescribeTheirFrames)
{
    const ComPtr<IMFMediaType> yuy2 = MakeType(Yuy2(1280, 720));
    const ComPtr<IMFMediaType> mjpg = MakeType(Mjpg(1280, 720));
    GUID major{};
    EXPECT_EQ(yuy2->GetMajorType(&major), S_OK);
    EXPECT_EQ(major, MFMediaType_Video);
    UINT32 value = 0;
    EXPECT_EQ(yuy2->GetUINT32(MF_MT_DEFAULT_STRIDE, &value), S_OK);
    EXPECT_EQ(value, 2560u);
    EXPECT_EQ(yuy2->GetUINT32(MF_MT_SAMPLE_SIZE, &value), S_OK);
    EXPECT_EQ(value, 1843200u);
    EXPECT_EQ(mjpg->GetUINT32(MF_MT_DEFAULT_STRIDE, &value), MF_E_ATTRIBUTENOTFOUND);
    EXPECT_EQ(mjpg->GetUINT32(MF_MT_SAMPLE_SIZE, &value), MF_E_ATTRIBUTENOTFOUND);

    // The stride follows the format's flag and not its subtype: with the flag set, even MJPG gets
    // one, computed as 640 x 2 = 1280.
    VideoFormat withStride = Mjpg(640, 480);
    withStride.defaultStride = true;
    EXPECT_EQ(MakeType(withStride)->GetUINT32(MF_MT_DEFAULT_STRIDE, &value), S_OK);
    EXPECT_EQ(value, 1280u);
}

// Asking twice for one index gives the same object, not a copy, so a caller that changes a type
// changes it for everyone holding it. The errors keep their causes apart: an index past the end, a
// stream other than 0, and a null result pointer.
TEST(CameraDeviceStream, HandsOutItsOwnTypesOnStreamZero)
{
    const ComPtr<IMFTransform> stream = MakeStream({Yuy2(640, 480)});
    ComPtr<IMFMediaType> first;
    ComPtr<IMFMediaType> again;
    ASSERT_EQ(stream->GetOutputAvailableType(0, 0, first.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stream->GetOutputAvailableType(0, 0, again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_EQ(stream->GetOutputAvailableType(0, 1, again.ReleaseAndGetAddressOf()),
              MF_E_NO_MORE_TYPES);
    EXPECT_EQ(stream->GetOutputAvailableType(1, 0, again.ReleaseAndGetAddressOf()),
              MF_E_INVALIDSTREAMNUMBER);
    EXPECT_EQ(stream->GetOutputAvailableType(0, 0, nullptr), E_POINTER);
    EXPECT_EQ(stream->GetInputAvailableType(0, 0, again.ReleaseAndGetAddressOf()), E_NOTIMPL);
}

// The transform finds its camera by following these attributes, so the connection point must yield
// the very stream passed in. Category and id must come back as given in the identity, and a null
// stream is refused.
TEST(CameraDeviceStream, AttributesLeadToTheStream)
{
    const ComPtr<IMFTransform> stream = MakeStream(Webcam720p());
    ComPtr<IMFAttributes> attributes;
    ASSERT_EQ(CreateDeviceStreamAttributes(stream.Get(), {PINNAME_VIDEO_CAPTURE, 3},
                                           attributes.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IMFTransform> reached;
    ASSERT_EQ(
        attributes->GetUnknown(MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT, IID_IMFTransform,
                               reinterpret_cast<void**>(reached.ReleaseAndGetAddressOf())),
        S_OK);
    EXPECT_EQ(reached.Get(), stream.Get());
    GUID category{};
    EXPECT_EQ(attributes->GetGUID(MF_DEVICESTREAM_STREAM_CATEGORY, &category), S_OK);
    EXPECT_EQ(category, PINNAME_VIDEO_CAPTURE);
    UINT32 id = 0;
    EXPECT_EQ(attributes->GetUINT32(MF_DEVICESTREAM_STREAM_ID, &id), S_OK);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(CreateDeviceStreamAttributes(nullptr, {}, attributes.ReleaseAndGetAddressOf()),
              E_POINTER);
}

}  // namespace
