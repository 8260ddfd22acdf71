// The type lists built from the camera's device stream, seen as the frame
// server sees them: through the enumeration methods.

#include "tests/transform/CameraFixture.h"
#include "tests/transform/DeviceStreamDoubles.h"
#include "tools/devicestream/CameraPresets.h"
#include "transform/ProcessState.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using veyra::devicestream::CreateDeviceStream;
using veyra::devicestream::Webcam1080p;
using veyra::devicestream::Webcam720p;

namespace {

using Descriptions = std::vector<std::string>;

// Reads the reference count of an object: the added reference is taken back at once, and Release
// returns what is left, so this probe does not count itself.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// One camera with the lists and globals its discovery must leave behind. The last three fields are
// the expected values of FullHdOffered, CameraMaxWidth and CameraMaxHeight.
struct ListCase {
    const char* name;
    std::vector<VideoFormat> camera;
    bool superResolution;
    HRESULT discovery;  // the result of the first enumeration, which builds the lists
    Descriptions inputs;
    Descriptions outputs;
    std::int32_t fullHdOffered;
    UINT32 maxWidth;
    UINT32 maxHeight;
};

// The lists hold all YUY2 types before all MJPG types, since each subtype is collected in a walk
// of its own; within a subtype the camera's order stays.
const Descriptions k720pInputs = {
    "YUY2 640x480 30/1", "YUY2 640x480 15/1", "YUY2 1280x720 30/1", "YUY2 1280x720 15/1",
    "MJPG 640x480 30/1", "MJPG 640x480 15/1", "MJPG 1280x720 30/1", "MJPG 1280x720 15/1",
};
// Each 1280x720 entry is followed directly by a 1920x1080 companion of the same subtype and rate.
// Four of the eight inputs have that size, which makes twelve outputs.
const Descriptions k720pOutputsWithFullHd = {
    "YUY2 640x480 30/1",  "YUY2 640x480 15/1",   "YUY2 1280x720 30/1", "YUY2 1920x1080 30/1",
    "YUY2 1280x720 15/1", "YUY2 1920x1080 15/1", "MJPG 640x480 30/1",  "MJPG 640x480 15/1",
    "MJPG 1280x720 30/1", "MJPG 1920x1080 30/1", "MJPG 1280x720 15/1", "MJPG 1920x1080 15/1",
};
// Serves as both the input and the output list: this camera has 1920x1080 itself, so no companions
// are added.
const Descriptions k1080pTypes = {
    "YUY2 640x480 30/1",   "YUY2 640x480 15/1",   "YUY2 1280x720 30/1",  "YUY2 1280x720 15/1",
    "YUY2 1920x1080 30/1", "YUY2 1920x1080 15/1", "MJPG 640x480 30/1",   "MJPG 640x480 15/1",
    "MJPG 1280x720 30/1",  "MJPG 1280x720 15/1",  "MJPG 1920x1080 30/1", "MJPG 1920x1080 15/1",
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

// CameraTest is already a fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ListBuildTest : public CameraTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListBuildTest, OffersTheCamerasTypesAndTheirCopies)
{
    const ListCase& c = GetParam();
    SetSuperResolution(c.superResolution);
    ConnectCamera(c.camera);

    // This has to be the first enumeration, because it builds the lists and its result is the one
    // under test. The calls below read what it left, even after a failure.
    EXPECT_EQ(Discover(), c.discovery);
    EXPECT_THAT(Describe(InputTypes()), ElementsAreArray(c.inputs));
    EXPECT_THAT(Describe(OutputTypes()), ElementsAreArray(c.outputs));
    EXPECT_EQ(FullHdOffered, c.fullHdOffered);
    EXPECT_EQ(CameraMaxWidth, c.maxWidth);
    EXPECT_EQ(CameraMaxHeight, c.maxHeight);
}

// A companion appears only where the camera's maximum ends at 1280x720. With 1280x960 first,
// 1280x720 is not larger and the maximum stays 1280x960, so there is none. In the other order
// 1280x960 is no wider than 1280, the maximum stays 1280x720 and the companion is made. A subtype
// counts as supported only if the camera has it at 640x480 and 30 frames per second: without that
// YUY2 is left out of both lists, while a missing MJPG fails the build after the YUY2 inputs are
// already in.
INSTANTIATE_TEST_SUITE_P(
    Cameras, ListBuildTest,
    ::testing::Values(ListCase{"Webcam720pWithSuperResolution", Webcam720p(), true, S_OK,
                               k720pInputs, k720pOutputsWithFullHd, 1, 1280, 720},
                      ListCase{"Webcam720pWithoutSuperResolution", Webcam720p(), false, S_OK,
                               k720pInputs, k720pInputs, 0, 1280, 720},
                      ListCase{"Webcam1080pHasNoCompanion", Webcam1080p(), true, S_OK, k1080pTypes,
                               k1080pTypes, 0, 1920, 1080},
                      // The maximum is raised only by a type larger in both directions.
                      ListCase{"Size1280x960Before1280x720",
                               {Yuy2(640, 480), Yuy2(1280, 960), Yuy2(1280, 720), Mjpg(640, 480)},
                               true,
                               S_OK,
                               {"YUY2 640x480 30/1", "YUY2 1280x960 30/1", "YUY2 1280x720 30/1",
                                "MJPG 640x480 30/1"},
                               {"YUY2 640x480 30/1", "YUY2 1280x960 30/1", "YUY2 1280x720 30/1",
                                "MJPG 640x480 30/1"},
                               0,
                               1280,
                               960},
                      ListCase{"Size1280x720Before1280x960",
                               {Yuy2(640, 480), Yuy2(1280, 720), Yuy2(1280, 960), Mjpg(640, 480)},
                               true,
                               S_OK,
                               {"YUY2 640x480 30/1", "YUY2 1280x720 30/1", "YUY2 1280x960 30/1",
                                "MJPG 640x480 30/1"},
                               {"YUY2 640x480 30/1", "YUY2 1280x720 30/1", "YUY2 1920x1080 30/1",
                                "YUY2 1280x960 30/1", "MJPG 640x480 30/1"},
                               1,
                               1280,
                               720},
                      ListCase{"YuyvOnlyAtOtherSizes",
                               {Yuy2(1280, 720), Mjpg(640, 480), Mjpg(1280, 720)},
                               false,
                               S_OK,
                               {"MJPG 640x480 30/1", "MJPG 1280x720 30/1"},
                               {"MJPG 640x480 30/1", "MJPG 1280x720 30/1"},
                               0,
                               1280,
                               720},
                      ListCase{"NoMjpgAt640x480And30",
                               {Yuy2(640, 480), Yuy2(1280, 720), Mjpg(1280, 720)},
                               true,
                               E_FAIL,
                               {"YUY2 640x480 30/1", "YUY2 1280x720 30/1"},
                               {},
                               0,
                               1280,
                               720},
                      // 59/2 counts as 29 frames per second.
                      ListCase{"RateJustBelow30",
                               {Yuy2(640, 480, 59, 2), Mjpg(640, 480, 59, 2)},
                               true,
                               E_FAIL,
                               {},
                               {},
                               0,
                               0,
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ProbeAndMaximumAreLogged)
{
    ConnectCamera(Webcam720p());
    // Called for its effect: the enumeration makes the transform probe the camera and build its
    // lists, which writes the records checked below.
    InputTypes();
    // The text is compared literally, so the uneven spaces around the commas are part of the
    // expectation.
    EXPECT_TRUE(
        log_->contains("hr:0,m_bWebcamSupportMjpg:1 ,m_bWebcamSupportYuy2:1, "
                       "m_bMft0InputMjpg:1, m_bMft0InputYuy2:1"));
    EXPECT_THAT(FunctionsWith("hr:0,m_bWebcamSupportMjpg"),
                ElementsAre("CMft0::CheckSupportFormat"));
    // Once for the YUY2 walk, once for the MJPG walk.
    EXPECT_EQ(log_->count("camera max resolution, w:1280max h:720"), 2u);
    EXPECT_THAT(FunctionsWith("camera max resolution"),
                ElementsAre("CMft0::AddInputMediaTypeList", "CMft0::AddInputMediaTypeList"));
}

TEST_F(CameraTest, CameraWithoutTheProbeFormatIsRefused)
{
    // 59/2 counts as 29, so neither subtype passes the probe, although both are there at 640x480.
    ConnectCamera({Yuy2(640, 480, 59, 2), Mjpg(640, 480, 59, 2)});
    EXPECT_EQ(Discover(), E_FAIL);
    EXPECT_TRUE(
        log_->contains("hr:80004005,m_bWebcamSupportMjpg:0 ,m_bWebcamSupportYuy2:0, "
                       "m_bMft0InputMjpg:1, m_bMft0InputYuy2:1"));
    // 80004005 is E_FAIL. The reporters come in the order of the records, the inner function
    // before the enumeration that called it.
    EXPECT_THAT(Reporters("80004005"), ElementsAre("CMft0::GenerateMFMediaTypeListFromDevice",
                                                   "CMft0::GetInputAvailableType"));
}

TEST_F(CameraTest, MissingMjpgIsReportedOnlyByTheEnumeration)
{
    // YUY2 passes the probe and only MJPG is missing at 640x480. The build then returns E_FAIL
    // without a report of its own, unlike the case above where both subtypes are missing.
    ConnectCamera({Yuy2(640, 480), Mjpg(1280, 720)});
    ComPtr<IMFMediaType> type;
    // Asking for an output type first builds the lists just as asking for an input type does.
    EXPECT_EQ(transform_->GetOutputAvailableType(0, 0, type.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_THAT(Reporters("80004005"), ElementsAre("CMft0::GetOutputAvailableType"));
}

TEST_F(CameraTest, BothListsAreLoggedInIndexOrder)
{
    // Without super resolution no companions are added, so both lists log the same three types.
    SetSuperResolution(false);
    // The 320x240 type is listed too: the probe at 640x480 decides whether a subtype is taken, not
    // which of its sizes are.
    ConnectCamera({Yuy2(640, 480), Mjpg(640, 480), Mjpg(320, 240)});
    InputTypes();
    Descriptions lists;
    for (const std::string& message : log_->messages()) {
        // The log also holds the records of the probe and the maximum; this prefix picks out the
        // list entries.
        if (message.starts_with("GenerateMFMediaTypeListFromDevice")) {
            lists.push_back(message);
        }
    }
    const std::string in = "GenerateMFMediaTypeListFromDevice, m_listOfMediaTypesIn:::: ";
    const std::string out = "GenerateMFMediaTypeListFromDevice, m_listOfMediaTypesOut:::: ";
    EXPECT_THAT(lists, ElementsAre(in + "subtype=[MFVideoFormat_YUY2] W=[640] H=[480] FPS=[30]",
                                   in + "subtype=[MFVideoFormat_MJPG] W=[640] H=[480] FPS=[30]",
                                   in + "subtype=[MFVideoFormat_MJPG] W=[320] H=[240] FPS=[30]",
                                   out + "subtype=[MFVideoFormat_YUY2] W=[640] H=[480] FPS=[30]",
                                   out + "subtype=[MFVideoFormat_MJPG] W=[640] H=[480] FPS=[30]",
                                   out + "subtype=[MFVideoFormat_MJPG] W=[320] H=[240] FPS=[30]"));
}

// The input list keeps the camera's own objects; the output list copies.
TEST_F(CameraTest, InputListHoldsTheCamerasObjectsAndNothingLeaks)
{
    SetSuperResolution(false);
    // NV12 comes last so that the first two device types line up by index with the two entries of
    // each list.
    ConnectCamera({Yuy2(640, 480), Mjpg(640, 480), {MFVideoFormat_NV12, 640, 480, 30}});
    std::vector<ComPtr<IMFMediaType>> device;
    for (DWORD index = 0; index < 3; ++index) {
        ComPtr<IMFMediaType> type;
        // Taken from the camera directly, to have its own objects for the pointer comparisons
        // below.
        ASSERT_EQ(camera_->GetOutputAvailableType(0, index, type.ReleaseAndGetAddressOf()), S_OK);
        device.push_back(type);
    }
    const std::vector<ComPtr<IMFMediaType>> inputs = InputTypes();
    const std::vector<ComPtr<IMFMediaType>> outputs = OutputTypes();
    ASSERT_EQ(inputs.size(), 2u);
    ASSERT_EQ(outputs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(inputs[i].Get(), device[i].Get());
        // A different object with equal attributes: changing an output entry cannot alter the type
        // the camera handed out.
        EXPECT_NE(outputs[i].Get(), device[i].Get());
        DWORD flags = 0;
        // IsEqual answers S_OK only for a full match and S_FALSE when some part differs, so the
        // exact result matters here.
        EXPECT_EQ(outputs[i]->IsEqual(device[i].Get(), &flags), S_OK);
    }
    // The camera, this test (twice) and the input list hold the listed types;
    // the NV12 type was looked at and let go.
    EXPECT_EQ(References(device[0].Get()), 4u);
    EXPECT_EQ(References(device[2].Get()), 2u);

    transform_.Reset();
    mft_ = nullptr;
    // The input list went with the transform and gave back one reference, 4 to 3; the camera and
    // the two vectors of this test still hold the type.
    EXPECT_EQ(References(device[0].Get()), 3u);
}

// The companion differs from its 1280x720 source only in the frame size: the
// frame rate, the default stride and the sample size all come along unchanged.
TEST_F(CameraTest, FullHdCompanionDiffersOnlyInFrameSize)
{
    // The two 640x480 types are there for the probe. The 1280x720 types use rates of their own, 25
    // and 10, so that each companion can be found by its description.
    std::vector<ComPtr<IMFMediaType>> types = {MakeType(Yuy2(640, 480)), MakeType(Mjpg(640, 480)),
                                               MakeType(Yuy2(1280, 720, 25)),
                                               MakeType(Mjpg(1280, 720, 25))};
    const ComPtr<IMFMediaType> bottomUp = MakeType(Yuy2(1280, 720, 10));
    // A row of 1280 YUY2 pixels has 2560 bytes, and the minus sign marks rows stored bottom-up.
    // The attribute is a UINT32, hence the cast.
    bottomUp->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-2560));
    types.push_back(bottomUp);
    ComPtr<IMFTransform> stream;
    ASSERT_EQ(CreateDeviceStream(types, stream.ReleaseAndGetAddressOf()), S_OK);
    ConnectStream(stream.Get());

    // The sources are references into the vector and to bottomUp, so the vector must not grow from
    // here on.
    const struct {
        const char* companion;
        const ComPtr<IMFMediaType>& source;
    } expectations[] = {
        {"YUY2 1920x1080 25/1", types[2]},
        {"YUY2 1920x1080 10/1", bottomUp},
        {"MJPG 1920x1080 25/1", types[3]},
    };
    for (const auto& expected : expectations) {
        SCOPED_TRACE(expected.companion);
        const ComPtr<IMFMediaType> companion = FindOutput(expected.companion);
        ASSERT_TRUE(companion);
        UINT32 width = 0;
        UINT32 height = 0;
        ASSERT_EQ(MFGetAttributeSize(companion.Get(), MF_MT_FRAME_SIZE, &width, &height), S_OK);
        EXPECT_EQ(width, 1920u);
        EXPECT_EQ(height, 1080u);
        UINT32 sourceCount = 0;
        UINT32 companionCount = 0;
        expected.source->GetCount(&sourceCount);
        companion->GetCount(&companionCount);
        // Equal counts, together with the loop below finding each source attribute in the
        // companion, rule out an attribute that was added.
        EXPECT_EQ(companionCount, sourceCount);
        for (UINT32 i = 0; i < sourceCount; ++i) {
            GUID key{};
            PROPVARIANT item{};
            ASSERT_EQ(expected.source->GetItemByIndex(i, &key, &item), S_OK);
            // The frame size is the one attribute that must differ, and it was checked above.
            if (key != MF_MT_FRAME_SIZE) {
                BOOL same = FALSE;
                EXPECT_EQ(companion->CompareItem(key, item, &same), S_OK);
                EXPECT_TRUE(same) << i;
            }
            // GetItemByIndex hands out a copy that may own memory, so each item is cleared before
            // the next is read.
            PropVariantClear(&item);
        }
    }
}

class CompanionFailureTest : public CameraTest {
protected:
    // A camera with `hdTypes` between YUY2 and MJPG at 640x480.
    void Connect(std::vector<ComPtr<IMFMediaType>> hdTypes)
    {
        // The YUY2 and MJPG types at 640x480 let the probe pass for both subtypes; without them
        // the build would fail before it reached the companions.
        hdTypes.insert(hdTypes.begin(), MakeType(Yuy2(640, 480)));
        hdTypes.push_back(MakeType(Mjpg(640, 480)));
        ComPtr<IMFTransform> stream;
        ASSERT_EQ(CreateDeviceStream(hdTypes, stream.ReleaseAndGetAddressOf()), S_OK);
        ConnectStream(stream.Get());
    }
};

// The second copy of the failing type is its companion.
TEST_F(CompanionFailureTest, CopyStaysAndTheWalkGoesOn)
{
    // The first copy succeeds and becomes the plain output entry; the second fails. The type at 15
    // frames per second follows to show that the walk goes on.
    Connect({CopyFailingMediaType::CopyOf(MakeType(Yuy2(1280, 720)).Get(), 2),
             MakeType(Yuy2(1280, 720, 15))});
    // The failure does not come back, because a later input entry succeeded after it.
    EXPECT_EQ(Discover(), S_OK);
    EXPECT_THAT(Describe(OutputTypes()),
                ElementsAre("YUY2 640x480 30/1", "YUY2 1280x720 30/1", "YUY2 1280x720 15/1",
                            "YUY2 1920x1080 15/1", "MJPG 640x480 30/1"));
    // One companion is enough to offer full HD, here the one at 15 frames per second.
    EXPECT_EQ(FullHdOffered, 1);
    // 8007000e is E_OUTOFMEMORY. Only the function that makes the copies reports it, since its
    // callers get S_OK.
    EXPECT_THAT(Reporters("8007000e"), ElementsAre("CMft0::AddOutputMediaTypeListBaseOnInput"));
}

TEST_F(CompanionFailureTest, NoCompanionMadeLeavesFullHdUnoffered)
{
    // Set beforehand, so that the 0 below must come from the build and not from the starting
    // value.
    FullHdOffered = 1;
    Connect({CopyFailingMediaType::CopyOf(MakeType(Yuy2(1280, 720)).Get(), 2)});
    EXPECT_EQ(Discover(), S_OK);
    EXPECT_THAT(Describe(OutputTypes()),
                ElementsAre("YUY2 640x480 30/1", "YUY2 1280x720 30/1", "MJPG 640x480 30/1"));
    EXPECT_EQ(FullHdOffered, 0);
}

// The result of the output walk is that of its last entry. The MJPG 1280x720 type stands last
// here, so nothing after it replaces its failure, unlike in the companion tests above.
TEST_F(CameraTest, FailureOfTheLastInputEntryIsTheResult)
{
    std::vector<ComPtr<IMFMediaType>> types = {
        MakeType(Yuy2(640, 480)), MakeType(Mjpg(640, 480)),
        CopyFailingMediaType::CopyOf(MakeType(Mjpg(1280, 720)).Get(), 2)};
    ComPtr<IMFTransform> stream;
    ASSERT_EQ(CreateDeviceStream(types, stream.ReleaseAndGetAddressOf()), S_OK);
    ConnectStream(stream.Get());

    EXPECT_EQ(Discover(), E_OUTOFMEMORY);
    // The plain copies are complete in spite of the failing result; only the companion is absent.
    EXPECT_THAT(Describe(OutputTypes()),
                ElementsAre("YUY2 640x480 30/1", "MJPG 640x480 30/1", "MJPG 1280x720 30/1"));
    EXPECT_EQ(FullHdOffered, 0);
    // This time the failure travels outwards, so each of the three functions on the way reports
    // it.
    EXPECT_THAT(Reporters("8007000e"), ElementsAre("CMft0::AddOutputMediaTypeListBaseOnInput",
                                                   "CMft0::GenerateMFMediaTypeListFromDevice",
                                                   "CMft0::GetInputAvailableType"));
}

TEST_F(CameraTest, DeviceThatFailsMidWalkEndsTheBuild)
{
    ComPtr<IMFTransform> stream;
    // The stream type is named explicitly, which is what makes the cast to FailingTypeStream below
    // valid.
    ASSERT_EQ(
        CreateDeviceStream<FailingTypeStream>(
            {MakeType(Yuy2(640, 480)), MakeType(Yuy2(640, 480, 15)), MakeType(Mjpg(640, 480))},
            stream.ReleaseAndGetAddressOf()),
        S_OK);
    auto* failing = static_cast<FailingTypeStream*>(stream.Get());
    // Index 2 is the MJPG type; the two YUY2 types before it can still be read.
    failing->failAt = 2;
    failing->failure = E_ACCESSDENIED;
    ConnectStream(stream.Get());

    EXPECT_EQ(Discover(), E_ACCESSDENIED);
    // The probe stopped before the MJPG type, yet found YUY2; the YUY2 walk kept
    // what it had when the device failed.
    EXPECT_THAT(Describe(InputTypes()), ElementsAre("YUY2 640x480 30/1", "YUY2 640x480 15/1"));
    // Outputs are built from the finished input list, and the build ended before that.
    EXPECT_THAT(OutputTypes(), ::testing::IsEmpty());
    // The device's own code reaches the caller unchanged, reported by the build and by the
    // enumeration.
    EXPECT_THAT(Reporters("80070005"), ElementsAre("CMft0::GenerateMFMediaTypeListFromDevice",
                                                   "CMft0::GetInputAvailableType"));
}

TEST_F(CameraTest, UnreadableDeviceTypeEndsTheProbe)
{
    const ComPtr<IMFMediaType> noRate = MakeType(Yuy2(640, 480));
    // GetFormatWidthHeightFps fails on a type without a rate, and this one is the first the probe
    // reads.
    noRate->DeleteItem(MF_MT_FRAME_RATE);
    ComPtr<IMFTransform> stream;
    ASSERT_EQ(
        CreateDeviceStream({noRate, MakeType(Mjpg(640, 480))}, stream.ReleaseAndGetAddressOf()),
        S_OK);
    ConnectStream(stream.Get());

    // The probe ended before it saw the MJPG type, so neither subtype was found. The caller gets
    // E_FAIL; the attribute error c00d36e6 shows only in the log.
    EXPECT_EQ(Discover(), E_FAIL);
    EXPECT_THAT(Reporters("c00d36e6"),
                ElementsAre("GetFormatWidthHeightFps", "CMft0::CheckSupportFormat"));
    EXPECT_THAT(InputTypes(), ::testing::IsEmpty());
}

// Until the end of streaming drops the source, the lists stand as built; the
// next enumeration after it rebuilds them from the camera then connected.
TEST_F(CameraTest, EndOfStreamingLeadsToRediscovery)
{
    ConnectCamera(Webcam720p());
    // Eight camera types and four companions.
    EXPECT_EQ(OutputTypes().size(), 12u);
    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0), S_OK);
    EXPECT_FALSE(Mft0TestPeer::HoldsSourceTransform(*mft_));
    // Letting go of the source does not empty the lists.
    EXPECT_EQ(OutputTypes().size(), 12u);

    // A failed rebuild leaves FullHdOffered as the last complete one set it.
    ConnectCamera({Yuy2(640, 480), Mjpg(1280, 720)});
    // The new camera lacks MJPG at 640x480. The twelve old outputs are gone all the same, so a
    // rebuild clears both lists before it knows whether it will succeed.
    EXPECT_EQ(Discover(), E_FAIL);
    EXPECT_THAT(Describe(InputTypes()), ElementsAre("YUY2 640x480 30/1"));
    EXPECT_THAT(OutputTypes(), ::testing::IsEmpty());
    EXPECT_EQ(FullHdOffered, 1);

    // Streaming ends once more, so that the next enumeration builds from the camera connected
    // below.
    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0), S_OK);
    ConnectCamera(Webcam1080p());
    EXPECT_EQ(Discover(), S_OK);
    EXPECT_THAT(Describe(OutputTypes()), ElementsAreArray(k1080pTypes));
    // This build completes, so the 1 left from the first camera is replaced.
    EXPECT_EQ(FullHdOffered, 0);
    EXPECT_EQ(CameraMaxWidth, 1920u);
}

}  // namespace
