// Media-type negotiation, driven as the frame server drives it: enumerate,
// test, set the input, set the output, read both back.

#include "tests/transform/CameraFixture.h"
#include "tests/transform/DeviceStreamDoubles.h"
#include "tools/devicestream/CameraPresets.h"
#include "transform/ProcessState.h"

#include <gmock/gmock.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using veyra::devicestream::Webcam1080p;
using veyra::devicestream::Webcam720p;

namespace {

// Release returns the count after its own decrement, so the pair yields the count as it was before
// the call. The caller's own reference is included.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// The result code is dropped on purpose: with no type set the pointer stays null, which the tests
// read as "not set". The returned pointer is the transform's own object, so it can be compared for
// identity.
ComPtr<IMFMediaType> CurrentInput(IMFTransform* transform)
{
    ComPtr<IMFMediaType> type;
    transform->GetInputCurrentType(0, type.ReleaseAndGetAddressOf());
    return type;
}

ComPtr<IMFMediaType> CurrentOutput(IMFTransform* transform)
{
    ComPtr<IMFMediaType> type;
    transform->GetOutputCurrentType(0, type.ReleaseAndGetAddressOf());
    return type;
}

// One camera with the pair of types chosen on it, written as subtype, size and rate fraction. The
// upscale field is the state expected once both types are set.
struct NegotiationCase {
    const char* name;
    std::vector<VideoFormat> camera;
    const char* input;
    const char* output;
    bool upscale;
};

void PrintTo(const NegotiationCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameServerNegotiationTest : public CameraTest,
                                   public ::testing::WithParamInterface<NegotiationCase> {};

TEST_P(FrameServerNegotiationTest, SetsBothTypesAndStreams)
{
    const NegotiationCase& c = GetParam();
    ConnectCamera(c.camera);
    // The output is looked up while no input type is set yet, which the transform has to allow.
    const ComPtr<IMFMediaType> output = FindOutput(c.output);
    const ComPtr<IMFMediaType> input = FindInput(c.input);
    ASSERT_TRUE(output);
    ASSERT_TRUE(input);

    EXPECT_EQ(transform_->SetInputType(0, input.Get(), MFT_SET_TYPE_TEST_ONLY), S_OK);
    EXPECT_EQ(transform_->SetInputType(0, input.Get(), 0), S_OK);
    EXPECT_EQ(transform_->SetOutputType(0, output.Get(), MFT_SET_TYPE_TEST_ONLY), S_OK);
    EXPECT_EQ(transform_->SetOutputType(0, output.Get(), 0), S_OK);

    // The input is kept as the very entry that was enumerated, while the output is a copy: another
    // pointer, yet equal in every attribute, which is what S_OK from IsEqual means.
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), input.Get());
    const ComPtr<IMFMediaType> current = CurrentOutput(transform_.Get());
    ASSERT_TRUE(current);
    EXPECT_NE(current.Get(), output.Get());
    DWORD flags = 0;
    EXPECT_EQ(current->IsEqual(output.Get(), &flags), S_OK);
    // The upscale state exists twice, as a process-wide flag and as a field of the frame record.
    // After a successful negotiation the two must agree.
    EXPECT_EQ(UpscaleActive, c.upscale ? 1 : 0);
    EXPECT_EQ(Mft0TestPeer::Frame(*mft_).upscale, c.upscale);

    EXPECT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), S_OK);
}

// The two FullHd cases pair a 1280x720 input with a 1920x1080 output on the 720p camera and expect
// upscaling. The 1080p camera delivers 1920x1080 itself, so the same output size leaves upscaling
// off there.
INSTANTIATE_TEST_SUITE_P(
    Cameras, FrameServerNegotiationTest,
    ::testing::Values(NegotiationCase{"Webcam720pYuy2", Webcam720p(), "YUY2 640x480 30/1",
                                      "YUY2 640x480 30/1", false},
                      NegotiationCase{"Webcam720pMjpg", Webcam720p(), "MJPG 1280x720 30/1",
                                      "MJPG 1280x720 30/1", false},
                      NegotiationCase{"Webcam720pYuy2FullHd", Webcam720p(), "YUY2 1280x720 30/1",
                                      "YUY2 1920x1080 30/1", true},
                      NegotiationCase{"Webcam720pMjpgFullHd", Webcam720p(), "MJPG 1280x720 15/1",
                                      "MJPG 1920x1080 15/1", true},
                      NegotiationCase{"Webcam1080pYuy2", Webcam1080p(), "YUY2 1920x1080 30/1",
                                      "YUY2 1920x1080 30/1", false},
                      NegotiationCase{"Webcam1080pMjpg", Webcam1080p(), "MJPG 1920x1080 15/1",
                                      "MJPG 1920x1080 15/1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The normal end of an input enumeration is reported twice (by the lookup and
// by the method), that of an output enumeration once.
TEST_F(CameraTest, EnumerationsEndWithNoMoreTypes)
{
    ConnectCamera(Webcam720p());
    ComPtr<IMFMediaType> type;
    ASSERT_EQ(transform_->GetInputAvailableType(0, 0, type.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(
        log_->contains("GetInputAvailableType:: subtype=[MFVideoFormat_YUY2] W=[640] "
                       "H=[480] FPS=[30]"));
    EXPECT_TRUE(log_->contains("hr:0, dwTypeIndex:0"));
    log_->clear();

    // This camera has 8 input types, indexes 0 to 7, so 8 is the first index past the end.
    EXPECT_EQ(transform_->GetInputAvailableType(0, 8, type.ReleaseAndGetAddressOf()),
              MF_E_NO_MORE_TYPES);
    EXPECT_THAT(Reporters("c00d36b9"),
                ElementsAre("CMft0::GetMediaType", "CMft0::GetInputAvailableType"));
    EXPECT_TRUE(log_->contains("pMediaType=[NULL]"));
    EXPECT_TRUE(log_->contains("hr:c00d36b9, dwTypeIndex:8"));
    log_->clear();

    // The output list has 12 entries, 0 to 11: the 8 camera types and 4 companions. The second
    // call uses the largest DWORD, which the log must show unsigned, as 4294967295.
    EXPECT_EQ(transform_->GetOutputAvailableType(0, 12, type.ReleaseAndGetAddressOf()),
              MF_E_NO_MORE_TYPES);
    EXPECT_EQ(transform_->GetOutputAvailableType(0, 0xFFFFFFFF, type.ReleaseAndGetAddressOf()),
              MF_E_NO_MORE_TYPES);
    EXPECT_THAT(Reporters("c00d36b9"),
                ElementsAre("CMft0::GetOutputAvailableType", "CMft0::GetOutputAvailableType"));
    EXPECT_TRUE(log_->contains("hr:c00d36b9, dwTypeIndex:4294967295"));
}

TEST_F(CameraTest, EnumerationOfAnotherStreamRunsNoDiscovery)
{
    ConnectCamera(Webcam720p());
    ComPtr<IMFMediaType> type;
    EXPECT_EQ(transform_->GetInputAvailableType(1, 0, type.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(transform_->GetOutputAvailableType(1, 0, type.ReleaseAndGetAddressOf()), E_FAIL);
    // No source transform is held, so the stream number was refused before the camera was asked
    // for anything.
    EXPECT_FALSE(Mft0TestPeer::HoldsSourceTransform(*mft_));
}

// Enumerating the outputs first shows them all, companions included.
TEST_F(CameraTest, OutputsNeedNoInputType)
{
    ConnectCamera(Webcam720p());
    const std::vector<ComPtr<IMFMediaType>> outputs = OutputTypes();
    EXPECT_EQ(outputs.size(), 12u);
    EXPECT_EQ(Describe(outputs[3].Get()), "YUY2 1920x1080 30/1");
}

// A call with bad arguments, its expected result, and the functions that must log that result. The
// reporters are listed in log order, the inner helper before the public method that passes its
// error on.
struct ArgumentCase {
    const char* name;
    std::function<HRESULT(IMFTransform*, IMFMediaType*)> call;
    HRESULT expected;
    std::vector<std::string> reporters;
};

void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArgumentTest : public CameraTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentTest, IsRefusedAndChangesNothing)
{
    const ArgumentCase& c = GetParam();
    ConnectCamera(Webcam720p());
    // The type itself is one the camera offers, so a refusal in the stream cases can only be due
    // to the stream number.
    const ComPtr<IMFMediaType> offered = MakeType(Yuy2(640, 480));
    log_->clear();
    EXPECT_EQ(c.call(transform_.Get(), offered.Get()), c.expected);
    char hex[16];
    // The log writes result codes as lower-case hexadecimal without a prefix, so the expected code
    // is put in the same form. Eight digits and the terminator fit in the 16 bytes.
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c.expected));
    EXPECT_THAT(Reporters(hex), ElementsAreArray(c.reporters));
    // These checks must follow the one on the reporters: reading a type that is not set is itself
    // reported, and would add a second reporter to the InputCurrentNotSet case.
    EXPECT_FALSE(CurrentInput(transform_.Get()));
    EXPECT_FALSE(CurrentOutput(transform_.Get()));
}

HRESULT EnumerateInput(IMFTransform* t, DWORD stream, IMFMediaType** type)
{
    return t->GetInputAvailableType(stream, 0, type);
}
HRESULT EnumerateOutput(IMFTransform* t, DWORD stream, IMFMediaType** type)
{
    return t->GetOutputAvailableType(stream, 0, type);
}

// Supplies a valid out pointer for cases that look only at the result code. The static pointer
// outlives the call, and whatever an earlier call stored is released first, so each call starts
// from null.
IMFMediaType** Slot()
{
    static ComPtr<IMFMediaType> slot;
    return slot.ReleaseAndGetAddressOf();
}

// Some cases carry two bad arguments at once and so fix which check comes first. SetOutputType
// with stream 1 and no type reports the stream, while the current-type getters with stream 1 and
// no slot report the slot.
INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentTest,
    ::testing::Values(
        ArgumentCase{"InputEnumerationOfStream1",
                     [](IMFTransform* t, IMFMediaType*) { return EnumerateInput(t, 1, Slot()); },
                     E_FAIL,
                     {"CMft0::GetInputAvailableType"}},
        ArgumentCase{"OutputEnumerationOfStream1",
                     [](IMFTransform* t, IMFMediaType*) { return EnumerateOutput(t, 1, Slot()); },
                     E_FAIL,
                     {"CMft0::GetOutputAvailableType"}},
        ArgumentCase{"InputEnumerationWithoutSlot",
                     [](IMFTransform* t, IMFMediaType*) { return EnumerateInput(t, 0, nullptr); },
                     E_INVALIDARG,
                     {"CMft0::GetMediaType", "CMft0::GetInputAvailableType"}},
        ArgumentCase{"OutputEnumerationWithoutSlot",
                     [](IMFTransform* t, IMFMediaType*) { return EnumerateOutput(t, 0, nullptr); },
                     E_INVALIDARG,
                     {"CMft0::GetMediaTypeOut", "CMft0::GetOutputAvailableType"}},
        ArgumentCase{
            "SetInputOfStream1",
            [](IMFTransform* t, IMFMediaType* type) { return t->SetInputType(1, type, 0); },
            MF_E_INVALIDINDEX,
            {"CMft0::IsMediaTypeSupported", "CMft0::SetInputType"}},
        ArgumentCase{"SetInputWithoutType",
                     [](IMFTransform* t, IMFMediaType*) { return t->SetInputType(0, nullptr, 0); },
                     E_INVALIDARG,
                     {"CMft0::IsMediaTypeSupported", "CMft0::SetInputType"}},
        ArgumentCase{"TestInputWithoutType",
                     [](IMFTransform* t, IMFMediaType*) {
                         // Stream 1 and a null type together: E_INVALIDARG shows that the type is
                         // checked before the stream number, the reverse of SetOutputType.
                         return t->SetInputType(1, nullptr, MFT_SET_TYPE_TEST_ONLY);
                     },
                     E_INVALIDARG,
                     {"CMft0::IsMediaTypeSupported", "CMft0::SetInputType"}},
        ArgumentCase{"SetOutputOfStream1WithoutType",
                     [](IMFTransform* t, IMFMediaType*) { return t->SetOutputType(1, nullptr, 0); },
                     MF_E_INVALIDINDEX,
                     {"CMft0::SetOutputType"}},
        ArgumentCase{"SetOutputWithoutType",
                     [](IMFTransform* t, IMFMediaType*) { return t->SetOutputType(0, nullptr, 0); },
                     MF_E_INVALIDMEDIATYPE,
                     {"CMft0::SetOutputType"}},
        ArgumentCase{
            "InputCurrentWithoutSlot",
            [](IMFTransform* t, IMFMediaType*) { return t->GetInputCurrentType(1, nullptr); },
            E_OUTOFMEMORY,
            {"CMft0::GetInputCurrentType"}},
        ArgumentCase{
            "InputCurrentOfStream1",
            [](IMFTransform* t, IMFMediaType*) { return t->GetInputCurrentType(1, Slot()); },
            MF_E_INVALIDSTREAMNUMBER,
            {"CMft0::GetInputCurrentType"}},
        ArgumentCase{
            "InputCurrentNotSet",
            [](IMFTransform* t, IMFMediaType*) { return t->GetInputCurrentType(0, Slot()); },
            MF_E_TRANSFORM_TYPE_NOT_SET,
            {"CMft0::GetInputCurrentType"}},
        ArgumentCase{
            "OutputCurrentWithoutSlot",
            [](IMFTransform* t, IMFMediaType*) { return t->GetOutputCurrentType(1, nullptr); },
            E_OUTOFMEMORY,
            {"CMft0::GetOutputCurrentType"}},
        ArgumentCase{
            "OutputCurrentOfStream1",
            [](IMFTransform* t, IMFMediaType*) { return t->GetOutputCurrentType(1, Slot()); },
            MF_E_INVALIDSTREAMNUMBER,
            {"CMft0::GetOutputCurrentType"}},
        ArgumentCase{
            "OutputCurrentNotSet",
            [](IMFTransform* t, IMFMediaType*) { return t->GetOutputCurrentType(0, Slot()); },
            MF_E_TRANSFORM_TYPE_NOT_SET,
            {"CMft0::GetOutputCurrentType"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts each test with the 720p camera connected and its input types enumerated, but with no type
// set. Tests compare current types with these entries by pointer, so the list is fetched once and
// kept.
class NegotiatedTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ConnectCamera(Webcam720p());
        inputs_ = InputTypes();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // full list.
        ASSERT_EQ(inputs_.size(), 8u);
    }

    // The input entry of that description.
    IMFMediaType* Entry(const std::string& description)
    {
        // The pointer returned is borrowed from inputs_ and must not be released. An unknown
        // description records a failure and gives null, after which the calling test goes on.
        for (const ComPtr<IMFMediaType>& type : inputs_) {
            if (Describe(type.Get()) == description) {
                return type.Get();
            }
        }
        ADD_FAILURE() << description;
        return nullptr;
    }

    // Sets the input and the output to the entry of that description.
    void SetBoth(const std::string& description)
    {
        // The input goes first, because setting it also replaces the current output. Using one
        // entry for both makes the output an exact match, which leaves upscaling off.
        ASSERT_EQ(transform_->SetInputType(0, Entry(description), 0), S_OK);
        ASSERT_EQ(transform_->SetOutputType(0, Entry(description), 0), S_OK);
    }

    void ExpectUpscale(bool on)
    {
        // Checks both copies of the state. A test in which they are meant to differ has to look at
        // them one by one.
        EXPECT_EQ(UpscaleActive, on ? 1 : 0);
        EXPECT_EQ(Mft0TestPeer::Frame(*mft_).upscale, on);
    }

    std::vector<ComPtr<IMFMediaType>> inputs_;
};

TEST_F(NegotiatedTest, SetInputMakesBothCurrentTypesTheEntry)
{
    IMFMediaType* entry = Entry("YUY2 1280x720 30/1");
    log_->clear();
    ASSERT_EQ(transform_->SetInputType(0, entry, 0), S_OK);
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), entry);
    // After SetInputType alone the output is the same object as the input, not a copy; only
    // SetOutputType stores a copy.
    EXPECT_EQ(CurrentOutput(transform_.Get()).Get(), entry);
    const std::string record = ":: subtype=[MFVideoFormat_YUY2] W=[1280] H=[720] FPS=[30]";
    // Other records may lie between these, and their order is not checked. The last two are
    // written by the two getter calls above, so those have to come first.
    EXPECT_THAT(log_->messages(),
                ::testing::IsSupersetOf(std::vector<std::string>{
                    "SetInputType:: [In]=" + record, "SetInputType::m_pInputType=" + record,
                    "SetInputType::m_pOutputType=" + record, "hr:0",
                    "GetInputCurrentType::[out]*ppType=" + record,
                    "GetOutputCurrentType::[out]*ppType=" + record}));
}

TEST_F(NegotiatedTest, InputThatDiffersOnlyInUserDataIsTheEntry)
{
    // IsEqual reports matching parts as bits: 1 for the major type, 2 for the subtype, 4 for the
    // format data, 8 for the user data. Against the 30/1 entry the 15/1 proposal gets 1 + 2 = 3
    // and is passed over. The 15/1 entry differs only in the user data and is taken, and its
    // pointer, not the proposal's, becomes the current type.
    const ComPtr<IMFMediaType> proposal = MakeType(Yuy2(640, 480, 15));
    const UINT8 userData[] = {1, 2, 3};
    proposal->SetBlob(MF_MT_USER_DATA, userData, sizeof userData);
    log_->clear();
    ASSERT_EQ(transform_->SetInputType(0, proposal.Get(), 0), S_OK);
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), Entry("YUY2 640x480 15/1"));
    // The entry before it differs in its format data as well.
    EXPECT_EQ(log_->count("IsEqual return FALSE, dwResult=3"), 1u);
    EXPECT_TRUE(log_->contains(
        "IsMediaTypeSupported:: subtype=[MFVideoFormat_YUY2] W=[640] H=[480] FPS=[30]"));
}

TEST_F(NegotiatedTest, UnofferedInputIsRefused)
{
    // A pair is set beforehand so that "unchanged" means this pair and not merely an empty state.
    SetBoth("MJPG 640x480 30/1");
    log_->clear();
    EXPECT_EQ(transform_->SetInputType(0, MakeType(Yuy2(800, 600)).Get(), 0),
              MF_E_INVALIDMEDIATYPE);
    EXPECT_THAT(Reporters("c00d36b4"),
                ElementsAre("CMft0::IsMediaTypeSupported", "CMft0::SetInputType"));
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), Entry("MJPG 640x480 30/1"));
}

TEST_F(NegotiatedTest, TestOnlySetsChangeNothing)
{
    IMFMediaType* entry = Entry("MJPG 1280x720 30/1");
    EXPECT_EQ(transform_->SetInputType(0, entry, MFT_SET_TYPE_TEST_ONLY), S_OK);
    EXPECT_EQ(transform_->SetOutputType(0, entry, MFT_SET_TYPE_TEST_ONLY), S_OK);
    EXPECT_FALSE(CurrentInput(transform_.Get()));
    EXPECT_FALSE(CurrentOutput(transform_.Get()));
    // A test-only call still validates: a type the camera lacks gets the same error as in a real
    // set.
    EXPECT_EQ(transform_->SetInputType(0, MakeType(Yuy2(800, 600)).Get(), MFT_SET_TYPE_TEST_ONLY),
              MF_E_INVALIDMEDIATYPE);

    // Only bit 0 asks for a test.
    EXPECT_EQ(transform_->SetInputType(0, entry, 0xFFFFFFFE), S_OK);
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), entry);
    // All bits set includes bit 0, so this is only a test. It names a different entry from the
    // current one, since a real set would otherwise go unnoticed.
    EXPECT_EQ(transform_->SetInputType(0, Entry("YUY2 640x480 30/1"), 0xFFFFFFFF), S_OK);
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), entry);
}

// A 60/2 proposal stands over the camera's 30/1 type; the output keeps what
// the frame server proposed.
TEST_F(NegotiatedTest, WholeRatesAreCompared)
{
    // 60/2 is 30 frames per second, the same whole rate as 30/1, so the two match although their
    // fractions differ.
    const ComPtr<IMFMediaType> proposal = MakeType(Yuy2(640, 480, 60, 2));
    ASSERT_EQ(transform_->SetOutputType(0, proposal.Get(), 0), S_OK);
    // No input type was set before. SetOutputType picks the matching camera entry and makes it the
    // current input itself.
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), Entry("YUY2 640x480 30/1"));
    EXPECT_EQ(Describe(CurrentOutput(transform_.Get()).Get()), "YUY2 640x480 60/2");
    // A rate of 29 equals no rate of the camera at this size, so there is no rounding to the
    // nearest one.
    EXPECT_EQ(transform_->SetOutputType(0, MakeType(Yuy2(640, 480, 29)).Get(), 0), E_INVALIDARG);
}

TEST_F(NegotiatedTest, FullHdOverTheCamerasHdTypeTurnsUpscalingOn)
{
    // The camera has no 1920x1080 type, so no exact match exists. The proposal is served from the
    // 1280x720 entry with the same subtype and rate.
    const ComPtr<IMFMediaType> proposal = MakeType(Yuy2(1920, 1080));
    ASSERT_EQ(transform_->SetOutputType(0, proposal.Get(), 0), S_OK);
    ExpectUpscale(true);
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), Entry("YUY2 1280x720 30/1"));
    const ComPtr<IMFMediaType> output = CurrentOutput(transform_.Get());
    // The current output is the transform's own copy, so later changes to the proposal do not
    // reach it.
    EXPECT_NE(output.Get(), proposal.Get());
    DWORD flags = 0;
    EXPECT_EQ(output->IsEqual(proposal.Get(), &flags), S_OK);

    // The heights are not compared in the upscale match.
    ASSERT_EQ(transform_->SetOutputType(0, MakeType(Mjpg(1920, 1200, 15)).Get(), 0), S_OK);
    // Height 1200 was accepted, yet subtype and rate still decide: the MJPG proposal at 15/1 leads
    // to the MJPG 15/1 entry, not to the YUY2 or 30/1 ones.
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), Entry("MJPG 1280x720 15/1"));
    ExpectUpscale(true);

    // An exact match turns it off again.
    SetBoth("MJPG 1280x720 15/1");
    ExpectUpscale(false);
}

// The frame server tests the type it is about to set, so a test already
// decides the upscale state; a later matched proposal decides it again.
TEST_F(NegotiatedTest, TestOfTheUpscaledOutputSetsTheUpscaleState)
{
    // Starts from an exact pair with upscaling off, so the switch made by the test-only call can
    // be seen.
    SetBoth("YUY2 1280x720 30/1");
    const ComPtr<IMFMediaType> fullHd = MakeType(Yuy2(1920, 1080));
    EXPECT_EQ(transform_->SetOutputType(0, fullHd.Get(), MFT_SET_TYPE_TEST_ONLY), S_OK);
    ExpectUpscale(true);
    // The test call moved the upscale state but not the output type, so for a while the two do not
    // belong together. The next output call that matches brings them back in line.
    EXPECT_EQ(Describe(CurrentOutput(transform_.Get()).Get()), "YUY2 1280x720 30/1");

    EXPECT_EQ(transform_->SetOutputType(0, Entry("YUY2 1280x720 30/1"), MFT_SET_TYPE_TEST_ONLY),
              S_OK);
    ExpectUpscale(false);
    ASSERT_EQ(transform_->SetOutputType(0, fullHd.Get(), 0), S_OK);
    ExpectUpscale(true);
}

// A refused proposal clears the frame's upscale field but leaves the process
// flag and the current types as they were.
TEST_F(NegotiatedTest, RefusedOutputClearsOnlyTheFrameRecordsUpscale)
{
    ASSERT_EQ(transform_->SetOutputType(0, MakeType(Mjpg(1920, 1080)).Get(), 0), S_OK);
    // 800x600 matches neither a camera type nor the width needed for upscaling, so both matches
    // fail.
    EXPECT_EQ(transform_->SetOutputType(0, MakeType(Mjpg(800, 600)).Get(), 0), E_INVALIDARG);
    EXPECT_THAT(Reporters("80070057"), ElementsAre("CMft0::SetOutputType"));
    // The flag and the field differ here, so ExpectUpscale cannot be used. Code that runs after a
    // refusal must not assume that they agree.
    EXPECT_EQ(UpscaleActive, 1);
    EXPECT_FALSE(Mft0TestPeer::Frame(*mft_).upscale);
    EXPECT_EQ(Describe(CurrentOutput(transform_.Get()).Get()), "MJPG 1920x1080 30/1");
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), Entry("MJPG 1280x720 30/1"));
}

// A later input type makes the output the input's own format again; the
// upscale state stays until the next output type.
TEST_F(NegotiatedTest, SetInputLeavesTheUpscaleState)
{
    // Full HD output from the 1280x720 entry turns upscaling on, which gives the next call a state
    // to leave alone.
    ASSERT_EQ(transform_->SetOutputType(0, MakeType(Mjpg(1920, 1080)).Get(), 0), S_OK);
    ASSERT_EQ(transform_->SetInputType(0, Entry("MJPG 1280x720 30/1"), 0), S_OK);
    EXPECT_EQ(CurrentOutput(transform_.Get()).Get(), Entry("MJPG 1280x720 30/1"));
    ExpectUpscale(true);
}

// A proposal whose copy cannot be made is not set: the current types and the
// upscale state stay as they were, whichever way the refused match went.
TEST_F(NegotiatedTest, OutputCopyThatFailsKeepsTheCurrentTypesAndUpscaleState)
{
    SetBoth("YUY2 640x480 30/1");
    const ComPtr<IMFMediaType> failing =
        CopyFailingMediaType::CopyOf(MakeType(Yuy2(1920, 1080)).Get(), 1);
    // The proposal would turn upscaling on while it is off. If the state were written before the
    // copy is made, it would now wrongly be on.
    EXPECT_EQ(transform_->SetOutputType(0, failing.Get(), 0), E_OUTOFMEMORY);
    EXPECT_THAT(Reporters("8007000e"), ElementsAre("CMft0::SetOutputType"));
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), Entry("YUY2 640x480 30/1"));
    EXPECT_EQ(Describe(CurrentOutput(transform_.Get()).Get()), "YUY2 640x480 30/1");
    ExpectUpscale(false);

    // The second half runs the other way: upscaling is on, and the failing proposal is an exact
    // match that would turn it off. Together the halves show that the state is written only after
    // the copy exists, in both directions.
    ASSERT_EQ(transform_->SetOutputType(0, MakeType(Yuy2(1920, 1080)).Get(), 0), S_OK);
    const ComPtr<IMFMediaType> failingExact =
        CopyFailingMediaType::CopyOf(MakeType(Yuy2(640, 480)).Get(), 1);
    EXPECT_EQ(transform_->SetOutputType(0, failingExact.Get(), 0), E_OUTOFMEMORY);
    EXPECT_EQ(Describe(CurrentOutput(transform_.Get()).Get()), "YUY2 1920x1080 30/1");
    ExpectUpscale(true);
}

TEST_F(NegotiatedTest, WithoutFullHdOfferTheUpscaledOutputIsRefused)
{
    // The other tests get upscaling without touching this flag, so SetUp has left it on. It has to
    // be cleared after SetUp for the upscale match to be refused.
    FullHdOffered = 0;
    EXPECT_EQ(transform_->SetOutputType(0, MakeType(Yuy2(1920, 1080)).Get(), 0), E_INVALIDARG);
    ExpectUpscale(false);
    EXPECT_FALSE(CurrentOutput(transform_.Get()));
}

TEST_F(NegotiatedTest, SetOutputWritesNoTypeRecords)
{
    // The log is cleared so that just the two set calls are examined. Records of the input call
    // start with SetInputType and pass the loop.
    log_->clear();
    SetBoth("YUY2 640x480 30/1");
    for (const std::string& message : log_->messages()) {
        EXPECT_FALSE(message.starts_with("SetOutputType")) << message;
    }
}

// The end of streaming drops the transform's only reference to its output
// copy and both current types; the next negotiation starts from discovery.
TEST_F(NegotiatedTest, EndOfStreamingThenNegotiationAgain)
{
    ASSERT_EQ(transform_->SetOutputType(0, MakeType(Mjpg(1920, 1080)).Get(), 0), S_OK);
    const ComPtr<IMFMediaType> output = CurrentOutput(transform_.Get());
    // The two references are the transform's and the local one. A count of 1 after the end of
    // streaming therefore means that the transform has let go of its copy.
    EXPECT_EQ(References(output.Get()), 2u);

    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0), S_OK);
    EXPECT_EQ(References(output.Get()), 1u);
    EXPECT_FALSE(CurrentInput(transform_.Get()));
    EXPECT_FALSE(CurrentOutput(transform_.Get()));

    // The new camera is connected only after streaming has ended. Its types come from a fresh
    // enumeration, not from inputs_, which still holds the first camera's entries.
    ConnectCamera(Webcam1080p());
    const ComPtr<IMFMediaType> input = FindInput("MJPG 1920x1080 30/1");
    ASSERT_TRUE(input);
    ASSERT_EQ(transform_->SetInputType(0, input.Get(), 0), S_OK);
    // The temporary pointer from FindOutput lives until the call returns. That is enough, because
    // the transform stores its own copy.
    ASSERT_EQ(transform_->SetOutputType(0, FindOutput("MJPG 1920x1080 30/1").Get(), 0), S_OK);
    EXPECT_EQ(CurrentInput(transform_.Get()).Get(), input.Get());
    // Upscaling was on for the first camera. 1920x1080 is a native type of this one, so the exact
    // match has to turn it off.
    ExpectUpscale(false);
}

}  // namespace
