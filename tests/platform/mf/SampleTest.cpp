/*
 * Checks a media sample as a holder of timing, flags, an ordered list of buffers and attributes.
 * The fixture gives each test an empty sample, and its two helpers read the buffer list back with
 * the call results checked. Reference counts are used to show when the sample takes or gives up a
 * buffer. The joining tests contrast ConvertToContiguousBuffer, which changes the sample's own
 * list, with CopyToBuffer, which leaves it as it was.
 */
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

namespace {

class SampleTest : public ::testing::Test {
protected:
    DWORD BufferCount()
    {
        DWORD count = 99;
        EXPECT_EQ(sample_->GetBufferCount(&count), S_OK);
        return count;
    }
    ComPtr<IMFMediaBuffer> Buffer(DWORD index)
    {
        IMFMediaBuffer* buffer = nullptr;
        EXPECT_EQ(sample_->GetBufferByIndex(index, &buffer), S_OK);
        // The returned pointer owns the reference from the call. Used as a temporary it gives it
        // back at the end of the statement, so later reference counts are not disturbed.
        return ComPtr<IMFMediaBuffer>::Attach(buffer);
    }

    ComPtr<IMFSample> sample_ = NewSample();
};

TEST_F(SampleTest, TimeAndDurationAreMissingUntilSet)
{
    LONGLONG value = 0;
    EXPECT_EQ(sample_->GetSampleTime(&value), MF_E_NO_SAMPLE_TIMESTAMP);
    EXPECT_EQ(sample_->GetSampleDuration(&value), MF_E_NO_SAMPLE_DURATION);

    // Times are in units of 100 ns, so this is about -33.3 ms; negative times are accepted and
    // come back unchanged.
    ASSERT_EQ(sample_->SetSampleTime(-333333), S_OK);
    EXPECT_EQ(sample_->GetSampleTime(&value), S_OK);
    EXPECT_EQ(value, -333333);
    // Setting the time must not make the duration count as set.
    EXPECT_EQ(sample_->GetSampleDuration(&value), MF_E_NO_SAMPLE_DURATION);

    // A duration of 0 is a real value, distinct from one that was never set.
    ASSERT_EQ(sample_->SetSampleDuration(0), S_OK);
    EXPECT_EQ(sample_->GetSampleDuration(&value), S_OK);
    EXPECT_EQ(value, 0);

    EXPECT_EQ(sample_->GetSampleTime(nullptr), E_POINTER);
    EXPECT_EQ(sample_->GetSampleDuration(nullptr), E_POINTER);
}

TEST_F(SampleTest, FlagsStartAtZero)
{
    DWORD flags = 99;
    EXPECT_EQ(sample_->GetSampleFlags(&flags), S_OK);
    EXPECT_EQ(flags, 0u);
    sample_->SetSampleFlags(0x5);
    sample_->GetSampleFlags(&flags);
    EXPECT_EQ(flags, 0x5u);
}

TEST_F(SampleTest, KeepsItsBuffersInOrderWithAReferenceEach)
{
    ComPtr<IMFMediaBuffer> first = NewMemoryBuffer(4);
    ComPtr<IMFMediaBuffer> second = NewMemoryBuffer(4);
    ASSERT_EQ(sample_->AddBuffer(first.Get()), S_OK);
    ASSERT_EQ(sample_->AddBuffer(second.Get()), S_OK);
    // One reference is the test's and the other the sample's.
    EXPECT_EQ(ReferencesOf(first.Get()), 2u);
    EXPECT_EQ(BufferCount(), 2u);
    EXPECT_EQ(Buffer(0).Get(), first.Get());
    EXPECT_EQ(Buffer(1).Get(), second.Get());

    // A non-null start value shows that the failed lookup clears the out pointer itself.
    IMFMediaBuffer* none = reinterpret_cast<IMFMediaBuffer*>(1);
    EXPECT_EQ(sample_->GetBufferByIndex(2, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(sample_->AddBuffer(nullptr), E_INVALIDARG);

    // Dropping the sample must return its references, which leaves the test's own as the only
    // ones.
    sample_.Reset();
    EXPECT_EQ(ReferencesOf(first.Get()), 1u);
    EXPECT_EQ(ReferencesOf(second.Get()), 1u);
}

TEST_F(SampleTest, RemovesBuffersByIndexAndAll)
{
    ComPtr<IMFMediaBuffer> buffers[] = {NewMemoryBuffer(1), NewMemoryBuffer(2), NewMemoryBuffer(3)};
    for (const auto& buffer : buffers) {
        sample_->AddBuffer(buffer.Get());
    }
    // With three buffers the valid indices are 0 to 2.
    EXPECT_EQ(sample_->RemoveBufferByIndex(3), E_INVALIDARG);
    ASSERT_EQ(sample_->RemoveBufferByIndex(1), S_OK);
    EXPECT_EQ(ReferencesOf(buffers[1].Get()), 1u);
    EXPECT_EQ(BufferCount(), 2u);
    // Removal closes the gap: the third buffer moves from index 2 to index 1.
    EXPECT_EQ(Buffer(1).Get(), buffers[2].Get());

    ASSERT_EQ(sample_->RemoveAllBuffers(), S_OK);
    EXPECT_EQ(BufferCount(), 0u);
    EXPECT_EQ(ReferencesOf(buffers[0].Get()), 1u);
}

TEST_F(SampleTest, TotalLengthSumsCurrentLengths)
{
    DWORD total = 99;
    EXPECT_EQ(sample_->GetTotalLength(&total), S_OK);
    EXPECT_EQ(total, 0u);
    // The temporary pointer is gone after this statement, so the sample alone keeps the buffer
    // alive.
    sample_->AddBuffer(BufferHolding("abc", 10).Get());
    sample_->AddBuffer(BufferHolding("de", 5).Get());
    EXPECT_EQ(sample_->GetTotalLength(&total), S_OK);
    // The sum is 3 + 2 current bytes, whatever the buffers could hold beyond that.
    EXPECT_EQ(total, 5u);
}

TEST_F(SampleTest, ContiguousBufferOfNoBuffersIsRefused)
{
    IMFMediaBuffer* buffer = nullptr;
    EXPECT_EQ(sample_->ConvertToContiguousBuffer(&buffer), E_UNEXPECTED);
    EXPECT_EQ(buffer, nullptr);
    // A missing out pointer is reported ahead of the missing buffers, since the sample is still
    // empty here.
    EXPECT_EQ(sample_->ConvertToContiguousBuffer(nullptr), E_POINTER);
}

TEST_F(SampleTest, ContiguousBufferOfOneBufferIsThatBuffer)
{
    ComPtr<IMFMediaBuffer> only = BufferHolding("xyz");
    sample_->AddBuffer(only.Get());
    IMFMediaBuffer* contiguous = nullptr;
    ASSERT_EQ(sample_->ConvertToContiguousBuffer(&contiguous), S_OK);
    EXPECT_EQ(contiguous, only.Get());
    // The test, the sample and the pointer just returned each hold one reference, which is why the
    // last one needs the Release below.
    EXPECT_EQ(ReferencesOf(only.Get()), 3u);
    contiguous->Release();
}

TEST_F(SampleTest, ContiguousBufferOfSeveralJoinsTheirCurrentBytesAndReplacesThem)
{
    ComPtr<IMFMediaBuffer> first = BufferHolding("abc", 4);
    ComPtr<IMFMediaBuffer> second = BufferHolding("", 8);
    ComPtr<IMFMediaBuffer> third = BufferHolding("defg", 1);
    sample_->AddBuffer(first.Get());
    sample_->AddBuffer(second.Get());
    sample_->AddBuffer(third.Get());

    IMFMediaBuffer* joined = nullptr;
    ASSERT_EQ(sample_->ConvertToContiguousBuffer(&joined), S_OK);
    ComPtr<IMFMediaBuffer> contiguous = ComPtr<IMFMediaBuffer>::Attach(joined);
    EXPECT_EQ(CurrentBytes(contiguous.Get()), "abcdefg");
    EXPECT_EQ(BufferCount(), 1u);
    // The sample now holds the very buffer it returned, not a second copy of the joined bytes.
    EXPECT_EQ(Buffer(0).Get(), contiguous.Get());
    // The sample has let go of the old buffer, but its contents remain intact for others who still
    // hold it.
    EXPECT_EQ(ReferencesOf(first.Get()), 1u);
    EXPECT_EQ(CurrentBytes(first.Get()), "abc");
}

TEST_F(SampleTest, CopyToBufferNeedsRoomForEveryCurrentByte)
{
    sample_->AddBuffer(BufferHolding("abc", 2).Get());
    sample_->AddBuffer(BufferHolding("de").Get());

    // The two buffers hold 3 + 2 = 5 current bytes, so 4 is one too few and 5 fits exactly.
    ComPtr<IMFMediaBuffer> small = NewMemoryBuffer(4);
    EXPECT_EQ(sample_->CopyToBuffer(small.Get()), MF_E_BUFFERTOOSMALL);

    ComPtr<IMFMediaBuffer> exact = NewMemoryBuffer(5);
    ASSERT_EQ(sample_->CopyToBuffer(exact.Get()), S_OK);
    EXPECT_EQ(CurrentBytes(exact.Get()), "abcde");
    // Unlike the contiguous conversion, copying out keeps both buffers in the sample.
    EXPECT_EQ(BufferCount(), 2u);
    EXPECT_EQ(sample_->CopyToBuffer(nullptr), E_INVALIDARG);
}

TEST_F(SampleTest, AttributesLeaveTheSampleStateAlone)
{
    sample_->SetSampleTime(10);
    sample_->AddBuffer(BufferHolding("a").Get());
    sample_->SetUINT32(kKeyA, 1);
    ComPtr<IMFSample> copy = NewSample();
    // Both samples are attribute stores, and CopyAllItems works on the attributes alone, so the
    // time and the buffer stay behind.
    ASSERT_EQ(sample_->CopyAllItems(copy.Get()), S_OK);
    UINT32 value = 0;
    EXPECT_EQ(copy->GetUINT32(kKeyA, &value), S_OK);
    LONGLONG time = 0;
    EXPECT_EQ(copy->GetSampleTime(&time), MF_E_NO_SAMPLE_TIMESTAMP);
    DWORD count = 99;
    copy->GetBufferCount(&count);
    EXPECT_EQ(count, 0u);

    // The reverse also holds: emptying the attributes touches neither the time nor the buffer
    // list.
    sample_->DeleteAllItems();
    EXPECT_EQ(sample_->GetSampleTime(&time), S_OK);
    EXPECT_EQ(BufferCount(), 1u);
}

TEST_F(SampleTest, CreationNeedsAnOutPointer)
{
    EXPECT_EQ(MFCreateSample(nullptr), E_POINTER);
}

}  // namespace
