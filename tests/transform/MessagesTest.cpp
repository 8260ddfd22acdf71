// The streaming messages and the process-wide transform status they drive.

#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"

namespace {

// Each row is one generated test: name becomes its suffix, as in
// Cases/MessageTest.AnswersLogsAndSetsTheStatus/Flush, so it must be unique. logged is the start
// of the expected record; the test appends " ,param:42" to it.
struct MessageCase {
    const char* name;
    MFT_MESSAGE_TYPE message;
    HRESULT expected;
    std::int32_t statusAfter;  // DmftStatus; 1 means unchanged from construction
    const char* logged;
};

class MessageTest : public Mft0Test, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTest, AnswersLogsAndSetsTheStatus)
{
    const MessageCase& c = GetParam();
    // The construction in SetUp has already logged through this sink. Without the clearing, the
    // exact list of functions at the end would hold those records too.
    log_->clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(transform_->ProcessMessage(c.message, 42), c.expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The status belongs to the process. When the rows run in one process, a row that expects 1
    // after a row that left 2 or 3 depends on the new construction in SetUp.
    EXPECT_EQ(DmftStatus, c.statusAfter);
    EXPECT_TRUE(log_->contains(std::string(c.logged) + " ,param:42")) << c.logged;
    EXPECT_FALSE(log_->contains("hr:"));
    // The empty prefix matches every message, so this demands exactly one record since the
    // clearing, written by ProcessMessage.
    EXPECT_EQ(FunctionsWith(""), std::vector<std::string>{"CMft0::ProcessMessage"});
}

// The marker row has no name in the log: its value 0x20000000 appears in decimal, 536870912,
// behind "Other message".
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTest,
    ::testing::Values(
        MessageCase{"Flush", MFT_MESSAGE_COMMAND_FLUSH, S_OK, 1, "MFT_MESSAGE_COMMAND_FLUSH"},
        MessageCase{"Drain", MFT_MESSAGE_COMMAND_DRAIN, S_OK, 1, "MFT_MESSAGE_COMMAND_DRAIN"},
        MessageCase{"D3dManager", MFT_MESSAGE_SET_D3D_MANAGER, E_NOTIMPL, 1,
                    "MFT_MESSAGE_SET_D3D_MANAGER"},
        MessageCase{"BeginStreaming", MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, S_OK, 2,
                    "MFT_MESSAGE_NOTIFY_BEGIN_STREAMING"},
        MessageCase{"EndStreaming", MFT_MESSAGE_NOTIFY_END_STREAMING, S_OK, 1,
                    "MFT_MESSAGE_NOTIFY_END_STREAMING"},
        MessageCase{"EndOfStream", MFT_MESSAGE_NOTIFY_END_OF_STREAM, S_OK, 3,
                    "MFT_MESSAGE_NOTIFY_END_OF_STREAM"},
        MessageCase{"StartOfStream", MFT_MESSAGE_NOTIFY_START_OF_STREAM, S_OK, 1,
                    "MFT_MESSAGE_NOTIFY_START_OF_STREAM"},
        MessageCase{"Marker", MFT_MESSAGE_COMMAND_MARKER, S_OK, 1, "Other message :536870912"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mft0Test, FlushDropsTheHeldSample)
{
    SetTypes();
    ASSERT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), S_OK);
    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0), S_OK);
    // Starts at zero, so the accept flag can only come from the call.
    DWORD flags = 0;
    transform_->GetInputStatus(0, &flags);
    EXPECT_EQ(flags, MFT_INPUT_STATUS_ACCEPT_DATA);
    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 0;
    EXPECT_EQ(transform_->ProcessOutput(0, 1, &output, &status), MF_E_TRANSFORM_NEED_MORE_INPUT);
}

TEST_F(Mft0Test, EndStreamingDropsTypesStoresAndSample)
{
    SetTypes();
    ComPtr<IMFAttributes> before;
    // Holding the first store keeps its memory in use, so a new store cannot get the same address
    // and the pointer comparison at the end is meaningful.
    ASSERT_EQ(transform_->GetInputStreamAttributes(0, before.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), S_OK);

    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0), S_OK);

    EXPECT_FALSE(Mft0TestPeer::HoldsSample(*mft_));
    // No sample is held any more, so a full slot cannot be the reason for this refusal; the types
    // set by SetTypes are gone.
    EXPECT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), MF_E_NOTACCEPTING);
    ComPtr<IMFAttributes> output;
    EXPECT_EQ(transform_->GetOutputStreamAttributes(0, output.ReleaseAndGetAddressOf()),
              E_INVALIDARG);
    ComPtr<IMFAttributes> after;
    ASSERT_EQ(transform_->GetInputStreamAttributes(0, after.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_NE(after.Get(), before.Get());
}

TEST_F(Mft0Test, NegativeMessageValueIsLoggedSigned)
{
    // The two numbers are printed differently. An unsigned message would read 4294967294 instead
    // of -2, and a signed parameter would read -1 instead of 2^64-1.
    EXPECT_EQ(transform_->ProcessMessage(static_cast<MFT_MESSAGE_TYPE>(-2), 18446744073709551615u),
              S_OK);
    EXPECT_TRUE(log_->contains("Other message :-2 ,param:18446744073709551615"));
}

}  // namespace
