// ProcessInput and ProcessOutput as the frame server calls them.

#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Drives a transform through its input and output calls and checks return codes, the held sample,
// the log and standard output. An accepted input occupies a single slot until an output call
// empties it, so a second input in between is refused, and an output call on an empty slot asks
// for more input. Both media types must be set before input is accepted. The peer reads the
// transform's private state, while the logged-call counters and the current settings belong to the
// process and outlive any one transform object.
struct InputRefusal {
    const char* name;
    DWORD stream;
    DWORD flags;
    DWORD bufferCount;  // 0 buffers, or more than one; ~0u passes a null sample
    HRESULT expected;
};

class ProcessInputRefusal : public Mft0Test, public ::testing::WithParamInterface<InputRefusal> {};

TEST_P(ProcessInputRefusal, RefusesAndKeepsNoSample)
{
    SetTypes();
    const InputRefusal& c = GetParam();
    // The ~0u marker is tested before MakeSample could see it, so it becomes a null pointer and
    // not a request for 4294967295 buffers.
    ComPtr<IMFSample> sample = c.bufferCount == ~0u ? nullptr : MakeSample(c.bufferCount);

    testing::internal::CaptureStdout();
    EXPECT_EQ(transform_->ProcessInput(c.stream, sample.Get(), c.flags), c.expected);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("HR="));
    EXPECT_FALSE(Mft0TestPeer::HoldsSample(*mft_));
    // ElementsAre demands exactly one match, so a refusal logged twice, or under another
    // function's name, fails here.
    EXPECT_THAT(FunctionsWith("HR="), ElementsAre("CMft0::ProcessInput"));
    EXPECT_THAT(FunctionsWith("cnt:"), ElementsAre("CMft0::ProcessInput"));
}

// Each row spoils one argument and keeps the others valid, so the code can be traced to one check:
// StreamOne passes stream 1 with no flags and one buffer, and expects MF_E_INVALIDSTREAMNUMBER.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessInputRefusal,
    ::testing::Values(InputRefusal{"NullSample", 0, 0, ~0u, E_OUTOFMEMORY},
                      InputRefusal{"AnyFlag", 0, 1, 1, E_FAIL},
                      InputRefusal{"StreamOne", 1, 0, 1, MF_E_INVALIDSTREAMNUMBER},
                      InputRefusal{"NoBuffer", 0, 0, 0, E_FAIL},
                      InputRefusal{"TwoBuffers", 0, 0, 2, MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mft0Test, ProcessInputBeforeBothTypesIsNotAccepting)
{
    EXPECT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), MF_E_NOTACCEPTING);
    const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_YUY2, 640, 480);
    // One type is now set and the other is null, which catches a check that is content with either
    // of them.
    Mft0TestPeer::SetCurrentTypes(*mft_, type.Get(), nullptr);
    EXPECT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), MF_E_NOTACCEPTING);
}

TEST_F(Mft0Test, SecondInputBeforeOutputIsRefusedAndFirstKept)
{
    SetTypes();
    // With effects off the output is the input sample itself, so the pointer comparison below
    // tells which of the two samples was kept.
    EnableEffects = 0;
    const ComPtr<IMFSample> first = MakeSample();
    ASSERT_EQ(transform_->ProcessInput(0, first.Get(), 0), S_OK);
    EXPECT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), MF_E_NOTACCEPTING);

    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 1;
    ASSERT_EQ(transform_->ProcessOutput(0, 1, &output, &status), S_OK);
    EXPECT_EQ(output.pSample, first.Get());
    // The raw pointer carries a reference that the caller owns; without this call the sample would
    // leak.
    output.pSample->Release();
}

TEST_F(Mft0Test, PassThroughHandsOnTheVerySameSample)
{
    SetTypes();
    EnableEffects = 0;
    const ComPtr<IMFSample> sample = MakeSample();
    sample->SetSampleTime(1234);
    sample->SetSampleDuration(333333);
    // The stride is just a marker here: reading 7 back after the output call shows that the
    // sample's attributes survive.
    sample->SetUINT32(MF_MT_DEFAULT_STRIDE, 7);
    ASSERT_EQ(transform_->ProcessInput(0, sample.Get(), 0), S_OK);

    MFT_OUTPUT_DATA_BUFFER output{};
    // Both status words start at 99, so the zeros expected below must have been written by the
    // call.
    output.dwStatus = 99;
    DWORD status = 99;
    ASSERT_EQ(transform_->ProcessOutput(0, 1, &output, &status), S_OK);
    ASSERT_EQ(output.pSample, sample.Get());
    EXPECT_EQ(output.dwStatus, 0u);
    EXPECT_EQ(status, 0u);
    LONGLONG time = 0;
    EXPECT_EQ(output.pSample->GetSampleTime(&time), S_OK);
    EXPECT_EQ(time, 1234);
    UINT32 stride = 0;
    EXPECT_EQ(output.pSample->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride), S_OK);
    EXPECT_EQ(stride, 7u);
    output.pSample->Release();
    EXPECT_FALSE(Mft0TestPeer::HoldsSample(*mft_));
}

TEST_F(Mft0Test, OutputWithoutSampleNeedsMoreInputSilently)
{
    SetTypes();
    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 0;
    testing::internal::CaptureStdout();
    // This code is a failure by value but the normal answer to an empty slot, so neither standard
    // output nor the log may report it.
    EXPECT_EQ(transform_->ProcessOutput(0, 1, &output, &status), MF_E_TRANSFORM_NEED_MORE_INPUT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(log_->contains("HR="));
    // A call that delivers nothing is still counted and still takes its start and end stamps.
    EXPECT_EQ(Mft0TestPeer::Frame(*mft_).frameCount, 1u);
    EXPECT_GE(Mft0TestPeer::ProcessEnd(*mft_), Mft0TestPeer::ProcessStart(*mft_));
}

// One bad ProcessOutput call: the two booleans replace the array or the status pointer with null,
// and the other fields are passed as they are.
struct OutputRefusal {
    const char* name;
    DWORD flags;
    DWORD bufferCount;
    bool nullArray;
    bool nullStatus;
    HRESULT expected;
};

class ProcessOutputRefusal : public Mft0Test,
                             public ::testing::WithParamInterface<OutputRefusal> {};

// Every refusal still drops the held frame, so the stream cannot jam.
TEST_P(ProcessOutputRefusal, RefusesAndReleasesTheHeldSample)
{
    SetTypes();
    const OutputRefusal& c = GetParam();
    ASSERT_EQ(transform_->ProcessInput(0, MakeSample().Get(), 0), S_OK);

    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 0;
    EXPECT_EQ(transform_->ProcessOutput(c.flags, c.bufferCount, c.nullArray ? nullptr : &output,
                                        c.nullStatus ? nullptr : &status),
              c.expected);
    EXPECT_EQ(output.pSample, nullptr);
    // The checks are the method's own, whatever helper holds them.
    EXPECT_THAT(FunctionsWith("HR="), ElementsAre("CMft0::ProcessOutput"));
    // The input call that filled the slot was logged too, so both methods appear, in call order.
    EXPECT_THAT(FunctionsWith("cnt:"), ElementsAre("CMft0::ProcessInput", "CMft0::ProcessOutput"));

    // Two views of the emptied slot: the stream accepts data again, and a well-formed output call
    // finds nothing to deliver.
    DWORD inputStatus = 0;
    ASSERT_EQ(transform_->GetInputStatus(0, &inputStatus), S_OK);
    EXPECT_EQ(inputStatus, MFT_INPUT_STATUS_ACCEPT_DATA);
    EXPECT_EQ(transform_->ProcessOutput(0, 1, &output, &status), MF_E_TRANSFORM_NEED_MORE_INPUT);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessOutputRefusal,
    ::testing::Values(OutputRefusal{"AnyFlag", 1, 1, false, false, E_FAIL},
                      OutputRefusal{"NullArray", 0, 1, true, false, E_OUTOFMEMORY},
                      OutputRefusal{"NullStatus", 0, 1, false, true, E_OUTOFMEMORY},
                      OutputRefusal{"NoBuffers", 0, 0, false, false, E_FAIL}),
    [](const auto& info) { return std::string(info.param.name); });

std::size_t CallCountRecords(const veyra::MemorySink& log)
{
    std::size_t count = 0;
    for (const std::string& message : log.messages()) {
        // Searching backwards from position 0 can match only at the start of the message, so this
        // is a prefix test; "cnt:" further inside a message does not count.
        count += message.rfind("cnt:", 0) == 0 ? 1 : 0;
    }
    return count;
}

TEST_F(Mft0Test, OnlyTheFirstThirtyCallsOfTheProcessAreLogged)
{
    SetTypes();
    for (int i = 0; i < 31; ++i) {
        // A null sample is refused each time, so every call ends in 8007000e (E_OUTOFMEMORY) and
        // no sample has to be taken out between calls.
        transform_->ProcessInput(0, nullptr, 0);
    }
    EXPECT_EQ(CallCountRecords(*log_), 30u);
    EXPECT_TRUE(log_->contains("cnt:1::hr:8007000e"));
    EXPECT_TRUE(log_->contains("cnt:30::hr:8007000e"));

    // The counter belongs to the process: a new object does not restart it,
    // and the other method keeps its own.
    const ComPtr<IMFTransform> second = CreateTransform();
    second->ProcessInput(0, nullptr, 0);
    EXPECT_EQ(CallCountRecords(*log_), 30u);
    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 0;
    second->ProcessOutput(0, 1, &output, &status);
    // The number 1 with c00d6d72 (MF_E_TRANSFORM_NEED_MORE_INPUT) proves the separate counter: on
    // a shared one, this call would come after the limit and leave no record.
    EXPECT_TRUE(log_->contains("cnt:1::hr:c00d6d72"));
}

TEST_F(Mft0Test, DebugStatusReachesTheFrameRecordOnEveryOutputCall)
{
    EXPECT_TRUE(Mft0TestPeer::Frame(*mft_).mirror);
    EXPECT_TRUE(Mft0TestPeer::Frame(*mft_).showOverlay);

    // The debug value is read as two bits: 1 shows the overlay and 2 mirrors the frame, so 3 does
    // both and 0 neither.
    const struct {
        std::uint32_t debug;
        bool overlay;
        bool mirror;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        DmftSettings settings;
        settings.ulDebug_Status = c.debug;
        CurrentSettings.store(settings);
        MFT_OUTPUT_DATA_BUFFER output{};
        DWORD status = 0;
        // No sample was given, so the result is ignored; the flags must be refreshed even by a
        // call that has no frame to deliver.
        transform_->ProcessOutput(0, 1, &output, &status);
        EXPECT_EQ(Mft0TestPeer::Frame(*mft_).showOverlay, c.overlay) << c.debug;
        EXPECT_EQ(Mft0TestPeer::Frame(*mft_).mirror, c.mirror) << c.debug;
    }
}

}  // namespace
