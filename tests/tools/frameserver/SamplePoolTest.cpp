// The camera's sample pool: a sample comes back only once nobody else holds it
// or its buffer, so a frame server that keeps up needs no new buffer per frame.

#include "platform/mf/MfApi.h"
#include "tools/frameserver/SamplePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using veyra::frameserver::SamplePool;

struct Held {
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
    BYTE* memory = nullptr;
};

Held Fill(SamplePool& pool, const std::vector<std::uint8_t>& frame, DWORD capacity,
          LONGLONG time = 0)
{
    Held held;
    EXPECT_EQ(pool.Fill(frame, capacity, time, 333, held.sample), S_OK);
    if (!held.sample) {
        return held;
    }
    EXPECT_EQ(held.sample->GetBufferByIndex(0, held.buffer.ReleaseAndGetAddressOf()), S_OK);
    held.buffer->Lock(&held.memory, nullptr, nullptr);
    held.buffer->Unlock();
    return held;
}

TEST(SamplePool, FillsTheFrameWithItsTimeAndLength)
{
    SamplePool pool;
    const std::vector<std::uint8_t> frame = {1, 2, 3, 4, 5};
    const Held held = Fill(pool, frame, 64, 4000);
    ASSERT_TRUE(held.sample);
    DWORD count = 0;
    EXPECT_EQ(held.sample->GetBufferCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    DWORD length = 0;
    DWORD maxLength = 0;
    held.buffer->GetCurrentLength(&length);
    held.buffer->GetMaxLength(&maxLength);
    EXPECT_EQ(length, frame.size());
    EXPECT_GE(maxLength, 64u);
    EXPECT_EQ(std::memcmp(held.memory, frame.data(), frame.size()), 0);
    LONGLONG time = 0;
    LONGLONG duration = 0;
    held.sample->GetSampleTime(&time);
    held.sample->GetSampleDuration(&duration);
    EXPECT_EQ(time, 4000);
    EXPECT_EQ(duration, 333);
}

TEST(SamplePool, ReusesASampleOnceItIsReleased)
{
    SamplePool pool;
    const std::vector<std::uint8_t> first(100, 7);
    const std::vector<std::uint8_t> second(80, 9);
    const BYTE* memory = nullptr;
    {
        const Held held = Fill(pool, first, 256);
        memory = held.memory;
    }
    const Held again = Fill(pool, second, 256);
    EXPECT_EQ(again.memory, memory);
    EXPECT_EQ(pool.Size(), 1u);
    DWORD length = 0;
    again.buffer->GetCurrentLength(&length);
    EXPECT_EQ(length, second.size());
    EXPECT_EQ(again.memory[0], 9);
}

// The transform hands the camera's buffer on in a sample of its own, which
// the frame server may keep (for the snapshot): that buffer is not refilled
// while the other sample holds it, nor a sample the transform still holds.
TEST(SamplePool, KeepsASampleOrBufferThatIsStillHeldOutOfUse)
{
    SamplePool pool;
    const std::vector<std::uint8_t> frame(16, 1);
    ComPtr<IMFSample> output;
    ASSERT_EQ(MFCreateSample(output.ReleaseAndGetAddressOf()), S_OK);
    const BYTE* handedOn = nullptr;
    {
        const Held held = Fill(pool, frame, 64);
        output->AddBuffer(held.buffer.Get());
        handedOn = held.memory;
    }
    ComPtr<IMFSample> stillHeld;
    const BYTE* heldMemory = nullptr;
    {
        const Held held = Fill(pool, frame, 64);
        EXPECT_NE(held.memory, handedOn);
        stillHeld = held.sample;
        heldMemory = held.memory;
    }
    {
        const Held held = Fill(pool, frame, 64);
        EXPECT_NE(held.memory, handedOn);
        EXPECT_NE(held.memory, heldMemory);
    }
    EXPECT_EQ(pool.Size(), 3u);

    // Released, all three serve again: three frames in flight need no fourth.
    output.Reset();
    stillHeld.Reset();
    std::vector<Held> inFlight;
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        inFlight.push_back(Fill(pool, frame, 64));
    }
    EXPECT_EQ(pool.Size(), 3u);
}

TEST(SamplePool, ALargerFrameGetsALargerBuffer)
{
    SamplePool pool;
    {
        const Held small = Fill(pool, std::vector<std::uint8_t>(10, 1), 10);
        ASSERT_TRUE(small.sample);
    }
    const std::vector<std::uint8_t> large(1000, 2);
    const Held held = Fill(pool, large, 1000);
    DWORD maxLength = 0;
    held.buffer->GetMaxLength(&maxLength);
    EXPECT_GE(maxLength, 1000u);
    EXPECT_EQ(std::memcmp(held.memory, large.data(), large.size()), 0);
    EXPECT_EQ(pool.Size(), 1u) << "the free sample that was too small is replaced";
}

TEST(SamplePool, FrameLargerThanTheCapacityIsRefused)
{
    SamplePool pool;
    ComPtr<IMFSample> sample;
    EXPECT_EQ(pool.Fill(std::vector<std::uint8_t>(65, 0), 64, 0, 0, sample), E_INVALIDARG);
    EXPECT_FALSE(sample);
}

}  // namespace
