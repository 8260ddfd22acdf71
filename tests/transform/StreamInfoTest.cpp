// The stream description, the attribute stores and the stream status.

#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"

#include <algorithm>

namespace {

// These tests call one CMft0 transform through its COM interfaces and check the HRESULT, the
// out-parameters and, where it matters, what was logged. The fixture supplies transform_ and log_,
// and FunctionsWith lists the functions whose records contain a given text. State carries over
// from call to call, so order counts: SetTypes comes before stream info can succeed, the input
// stream's store before the output stream's, and ProcessInput before the status changes.
TEST_F(Mft0Test, OneInputAndOneOutputStream)
{
    DWORD values[4] = {};
    EXPECT_EQ(transform_->GetStreamLimits(&values[0], &values[1], &values[2], &values[3]), S_OK);
    for (DWORD value : values) {
        EXPECT_EQ(value, 1u);
    }
    DWORD inputs = 0;
    DWORD outputs = 0;
    EXPECT_EQ(transform_->GetStreamCount(&inputs, &outputs), S_OK);
    EXPECT_EQ(inputs, 1u);
    EXPECT_EQ(outputs, 1u);

    // Standard output is captured to show that these null-pointer failures print nothing. One null
    // among the four limits is enough for E_POINTER.
    testing::internal::CaptureStdout();
    EXPECT_EQ(transform_->GetStreamLimits(&values[0], nullptr, &values[2], &values[3]), E_POINTER);
    EXPECT_EQ(transform_->GetStreamCount(nullptr, &outputs), E_POINTER);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(transform_->GetStreamIDs(1, &inputs, 1, &outputs), E_NOTIMPL);
    // Comparing the whole list also proves that no other call so far logged E_NOTIMPL.
    EXPECT_EQ(FunctionsWith("hr:E_NOTIMPL"), std::vector<std::string>{"CMft0::GetStreamIDs"});
}

TEST_F(Mft0Test, StreamInfoNeedsTheTypeAndStreamZero)
{
    MFT_INPUT_STREAM_INFO input{};
    MFT_OUTPUT_STREAM_INFO output{};
    EXPECT_EQ(transform_->GetInputStreamInfo(0, &input), MF_E_TRANSFORM_TYPE_NOT_SET);
    EXPECT_EQ(transform_->GetOutputStreamInfo(0, &output), MF_E_TRANSFORM_TYPE_NOT_SET);
    // The types are still unset here, so E_OUTOFMEMORY shows that a null pointer outranks the
    // missing type.
    EXPECT_EQ(transform_->GetInputStreamInfo(0, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(transform_->GetOutputStreamInfo(0, nullptr), E_OUTOFMEMORY);

    SetTypes();
    EXPECT_EQ(transform_->GetInputStreamInfo(1, &input), MF_E_INVALIDSTREAMNUMBER);
    EXPECT_EQ(transform_->GetOutputStreamInfo(1, &output), MF_E_INVALIDSTREAMNUMBER);

    // A marker value: a successful call leaves cbMaxLookahead as the caller set it, while the
    // other fields checked below read zero.
    input.cbMaxLookahead = 1234;
    ASSERT_EQ(transform_->GetInputStreamInfo(0, &input), S_OK);
    EXPECT_EQ(input.dwFlags, 0x3u);
    EXPECT_EQ(input.hnsMaxLatency, 0);
    EXPECT_EQ(input.cbSize, 0u);
    EXPECT_EQ(input.cbAlignment, 0u);
    EXPECT_EQ(input.cbMaxLookahead, 1234u);
    ASSERT_EQ(transform_->GetOutputStreamInfo(0, &output), S_OK);
    // 0x107 is whole samples (1), a single sample per buffer (2), a fixed sample size (4) and
    // samples provided by the transform (0x100), so callers pass no sample of their own to
    // ProcessOutput.
    EXPECT_EQ(output.dwFlags, 0x107u);
    EXPECT_EQ(output.cbSize, 0u);
}

TEST_F(Mft0Test, EachEffectsSwitchChangeIsReportedOnce)
{
    ComPtr<IMft0> control;
    ASSERT_EQ(transform_.As(&control), S_OK);
    MFT_OUTPUT_STREAM_INFO info{};
    // No types are set, so the info calls have no S_OK to give and their results are ignored; the
    // switch change is reported all the same. The second call after Enable sees the value already
    // remembered and adds no record.
    control->Enable();
    transform_->GetOutputStreamInfo(0, &info);
    transform_->GetOutputStreamInfo(0, &info);
    control->Disable();
    transform_->GetOutputStreamInfo(0, &info);
    EXPECT_EQ(log_->count("Changed EnableEffects from 0 to 1"), 1u);
    EXPECT_EQ(log_->count("Changed EnableEffects from 1 to 0"), 1u);
    EXPECT_EQ(FunctionsWith("Changed EnableEffects"),
              std::vector<std::string>(2, "CMft0::GetOutputStreamInfo"));
    // The remembered value must follow the last report, or the next call would report the same
    // change again.
    EXPECT_EQ(PrevEnableEffects, 0);
}

TEST_F(Mft0Test, TransformStoreIsMadeOnceWithItsThreeItems)
{
    ComPtr<IMFAttributes> first;
    ComPtr<IMFAttributes> second;
    ASSERT_EQ(transform_->GetAttributes(first.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(transform_->GetAttributes(second.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    UINT32 count = 0;
    first->GetCount(&count);
    EXPECT_EQ(count, 3u);
    // 9 is neither expected value, so the 0 read next must come from the store.
    UINT32 value = 9;
    EXPECT_EQ(first->GetUINT32(MF_TRANSFORM_ASYNC, &value), S_OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(first->GetUINT32(MFT_SUPPORT_DYNAMIC_FORMAT_CHANGE, &value), S_OK);
    EXPECT_EQ(value, 1u);
    WCHAR url[32] = {};
    EXPECT_EQ(first->GetString(MFT_ENUM_HARDWARE_URL_Attribute, url, 32, nullptr), S_OK);
    EXPECT_EQ(std::u16string(url), u"VeyraMFT");
    EXPECT_EQ(transform_->GetAttributes(nullptr), E_INVALIDARG);
}

TEST_F(Mft0Test, OutputStreamSharesTheInputStreamStore)
{
    ComPtr<IMFAttributes> output;
    // The output stream has no store until the input stream's has been made, so asking for it
    // first fails.
    EXPECT_EQ(transform_->GetOutputStreamAttributes(0, output.ReleaseAndGetAddressOf()),
              E_INVALIDARG);
    ComPtr<IMFAttributes> input;
    ASSERT_EQ(transform_->GetInputStreamAttributes(0, input.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(transform_->GetOutputStreamAttributes(0, output.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(input.Get(), output.Get());
    UINT32 count = 0;
    input->GetCount(&count);
    EXPECT_EQ(count, 2u);

    // The stream is tested before the pointer, and silently.
    testing::internal::CaptureStdout();
    EXPECT_EQ(transform_->GetInputStreamAttributes(1, nullptr), MF_E_INVALIDSTREAMNUMBER);
    EXPECT_EQ(transform_->GetOutputStreamAttributes(1, nullptr), MF_E_INVALIDSTREAMNUMBER);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Mft0Test, StreamsCannotBeAddedOrDeleted)
{
    DWORD ids[1] = {0};
    const struct {
        DWORD count;
        DWORD* ids;
        HRESULT expected;
    } adds[] = {{0, ids, E_NOTIMPL}, {1, ids, E_INVALIDARG}, {0, nullptr, E_INVALIDARG}};
    for (const auto& add : adds) {
        EXPECT_EQ(transform_->AddInputStreams(add.count, add.ids), add.expected) << add.count;
    }
    EXPECT_EQ(transform_->DeleteInputStream(0), E_NOTIMPL);
    EXPECT_EQ(transform_->DeleteInputStream(1), MF_E_INVALIDSTREAMNUMBER);
    EXPECT_EQ(transform_->SetOutputBounds(-5, 5), S_OK);
    EXPECT_EQ(transform_->ProcessEvent(0, nullptr), E_NOTIMPL);
    EXPECT_EQ(FunctionsWith("do nothing"), std::vector<std::string>{"CMft0::ProcessEvent"});
}

TEST_F(Mft0Test, StatusFollowsTheHeldSample)
{
    SetTypes();
    // 7 matches neither status, so both answers must have been written by the calls.
    DWORD flags = 7;
    EXPECT_EQ(transform_->GetInputStatus(0, &flags), S_OK);
    EXPECT_EQ(flags, MFT_INPUT_STATUS_ACCEPT_DATA);
    EXPECT_EQ(transform_->GetOutputStatus(&flags), S_OK);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(log_->contains("hr:0[out]*pdwFlags:0"));

    // With a sample held, the two statuses swap: no more input is accepted and output is ready.
    ASSERT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), S_OK);
    EXPECT_EQ(transform_->GetInputStatus(0, &flags), S_OK);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(transform_->GetOutputStatus(&flags), S_OK);
    EXPECT_EQ(flags, MFT_OUTPUT_STATUS_SAMPLE_READY);
    EXPECT_TRUE(log_->contains("hr:0[out]*pdwFlags:1"));

    EXPECT_EQ(transform_->GetInputStatus(0, nullptr), E_FAIL);
    EXPECT_EQ(transform_->GetOutputStatus(nullptr), E_OUTOFMEMORY);
    // A wrong stream number leaves the caller's flags alone, and the record shows that old value
    // in hexadecimal beside the failure code.
    flags = 0xab;
    EXPECT_EQ(transform_->GetInputStatus(1, &flags), MF_E_INVALIDSTREAMNUMBER);
    EXPECT_TRUE(log_->contains("hr:c00d36b3[out]*pdwFlags:ab"));
    const std::vector<std::string> statusRecords = FunctionsWith("hr:");
    // Failed calls are logged too: GetInputStatus ran empty, holding a sample, with null and with
    // stream 1, which makes four; GetOutputStatus ran the first three ways.
    EXPECT_EQ(std::count(statusRecords.begin(), statusRecords.end(), "CMft0::GetInputStatus"), 4);
    EXPECT_EQ(std::count(statusRecords.begin(), statusRecords.end(), "CMft0::GetOutputStatus"), 3);
}

}  // namespace
