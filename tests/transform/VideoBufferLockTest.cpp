// The scoped frame-buffer lock: where scan line 0 lies, and that it unlocks
// exactly what it locked.

#include "platform/mf/MfApi.h"
#include "tests/transform/CountingMediaBuffer.h"
#include "transform/VideoBufferLock.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Counted {
    CountingMediaBuffer* buffer;
    ComPtr<IMFMediaBuffer> owner;
};

// Attach takes over the reference the new object starts with instead of adding one, so the count
// is 1 whenever no lock holds the buffer.
Counted MakeCounted(DWORD maxLength, bool rows)
{
    auto* buffer = new CountingMediaBuffer(maxLength, rows);
    return {buffer, ComPtr<IMFMediaBuffer>::Attach(buffer)};
}

// Markers that no successful Lock here would answer; finding them unchanged proves that a failed
// Lock wrote neither output. The pointer is only compared, never read through.
BYTE* const kUntouched = reinterpret_cast<BYTE*>(0x1);
constexpr LONG kUntouchedStride = 12345;

struct FlatCase {
    const char* name;
    DWORD maxLength;
    LONG defaultStride;
    DWORD height;
    // Offset of scan line 0 from the start of memory, or none when the lock fails.
    std::optional<std::size_t> offset;
};

class FlatBufferLock : public testing::TestWithParam<FlatCase> {};

TEST_P(FlatBufferLock, PlacesScanLineZeroWithinTheMemory)
{
    const FlatCase& c = GetParam();
    Counted counted = MakeCounted(c.maxLength, false);
    {
        VideoBufferLock lock(counted.owner.Get());
        BYTE* scanLine0 = kUntouched;
        LONG stride = kUntouchedStride;
        const HRESULT hr = lock.Lock(c.defaultStride, c.height, &scanLine0, &stride);
        if (c.offset) {
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(scanLine0, counted.buffer->Memory() + *c.offset);
            EXPECT_EQ(stride, c.defaultStride);
            EXPECT_EQ(counted.buffer->unlocks, 0);
        } else {
            // The length is known only once the buffer is locked, so a refusal for size has to
            // unlock inside Lock. The destructor must then not unlock again, which the counts
            // after the scope check.
            EXPECT_EQ(hr, MF_E_BUFFERTOOSMALL);
            EXPECT_EQ(scanLine0, kUntouched);
            EXPECT_EQ(stride, kUntouchedStride);
            EXPECT_EQ(counted.buffer->unlocks, 1);
        }
    }
    EXPECT_EQ(counted.buffer->locks, 1);
    EXPECT_EQ(counted.buffer->unlocks, 1);
    EXPECT_EQ(counted.buffer->locks2D, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlatBufferLock,
    testing::Values(FlatCase{"BottomUpStartsAtTheLastRow", 3840 * 720, -3840, 720, 3840u * 719},
                    FlatCase{"TopDownStartsAtTheFirstRow", 2560 * 720, 2560, 720, 0},
                    FlatCase{"ZeroStrideStartsAtTheFirstRow", 16, 0, 720, 0},
                    FlatCase{"TopDownLargerThanTheMemory", 16, 2560, 720, 0},
                    FlatCase{"BottomUpOneRowShort", 3840 * 719, -3840, 720, std::nullopt},
                    FlatCase{"BottomUpOneByteShort", 3840 * 720 - 1, -3840, 720, std::nullopt},
                    FlatCase{"BottomUpWithoutRows", 16, -3840, 0, 0},
                    FlatCase{"SmallestStrideOverflowsNothing", 64, -2147483647 - 1, 2,
                             std::nullopt}),
    [](const testing::TestParamInfo<FlatCase>& info) { return info.param.name; });

TEST(VideoBufferLock, BufferWithRowsAnswersWhatLock2DGives)
{
    ComPtr<IMFMediaBuffer> buffer;
    ASSERT_EQ(MFCreate2DMediaBuffer(1280, 720, MakeFourCC('Y', 'U', 'Y', '2'), TRUE,
                                    buffer.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IMF2DBuffer> rows;
    ASSERT_EQ(buffer.As(&rows), S_OK);
    {
        VideoBufferLock lock(buffer.Get());
        BYTE* scanLine0 = nullptr;
        LONG stride = 0;
        // 1234 and 5 do not describe this image; a buffer with rows answers from its own layout
        // and ignores them. Its bottom-up YUY2 rows take 1280 * 2 bytes, hence the stride of
        // -2560.
        ASSERT_EQ(lock.Lock(1234, 5, &scanLine0, &stride), S_OK);
        BYTE* expected = nullptr;
        LONG pitch = 0;
        ASSERT_EQ(rows->GetScanline0AndPitch(&expected, &pitch), S_OK);
        EXPECT_EQ(scanLine0, expected);
        EXPECT_EQ(stride, -2560);
    }
    // Unlocked again: the buffer no longer describes rows.
    BYTE* scanLine0 = nullptr;
    LONG pitch = 0;
    EXPECT_NE(rows->GetScanline0AndPitch(&scanLine0, &pitch), S_OK);
}

// The memory comes from the buffer: the flat lock's memory and maximum length,
// or the whole rows of a 2-D buffer's contiguous length, whatever the height.
TEST(VideoBufferLock, LockedMemoryIsWhatTheBufferHolds)
{
    Counted flat = MakeCounted(1000, false);
    {
        VideoBufferLock lock(flat.owner.Get());
        BYTE* scanLine0 = nullptr;
        LONG stride = 0;
        // Before Lock there is no memory to report, so the length is 0.
        EXPECT_EQ(lock.LockedMemory().length, 0u);
        ASSERT_EQ(lock.Lock(-100, 4, &scanLine0, &stride), S_OK);
        EXPECT_EQ(lock.LockedMemory().begin, flat.buffer->Memory());
        EXPECT_EQ(lock.LockedMemory().length, 1000u);
    }
    for (const BOOL bottomUp : {FALSE, TRUE}) {
        SCOPED_TRACE(bottomUp ? "bottom-up rows" : "top-down rows");
        ComPtr<IMFMediaBuffer> buffer;
        ASSERT_EQ(MFCreate2DMediaBuffer(64, 10, MakeFourCC('Y', 'U', 'Y', '2'), bottomUp,
                                        buffer.ReleaseAndGetAddressOf()),
                  S_OK);
        BYTE* memory = nullptr;
        // Locked once beforehand only to learn the address, and unlocked again so that the lock
        // under test starts from a free buffer.
        ASSERT_EQ(buffer->Lock(&memory, nullptr, nullptr), S_OK);
        buffer->Unlock();
        VideoBufferLock lock(buffer.Get());
        BYTE* scanLine0 = nullptr;
        LONG stride = 0;
        ASSERT_EQ(lock.Lock(128, 720, &scanLine0, &stride), S_OK);
        EXPECT_EQ(lock.LockedMemory().begin, memory);
        // 64 pixels * 2 bytes * 10 rows = 1280; the stride of 128 and height of 720 passed to Lock
        // play no part.
        EXPECT_EQ(lock.LockedMemory().length, 1280u);
    }
    // A 2-D buffer that gives no contiguous length gives no memory to use.
    Counted rows = MakeCounted(64, true);
    rows.buffer->scanLine0 = rows.buffer->Memory();
    rows.buffer->pitch = 16;
    VideoBufferLock lock(rows.owner.Get());
    BYTE* scanLine0 = nullptr;
    LONG stride = 0;
    ASSERT_EQ(lock.Lock(16, 4, &scanLine0, &stride), S_OK);
    EXPECT_EQ(lock.LockedMemory().length, 0u);
}

TEST(VideoBufferLock, SuccessfulLockUnlocksOnceWhenReleased)
{
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "with rows" : "flat");
        Counted counted = MakeCounted(64, rows);
        // Offset 8 and pitch -16 differ from the flat answer of offset 0 and stride 4, so the
        // results show which way the lock went. A flat buffer leaves them unused.
        counted.buffer->scanLine0 = counted.buffer->Memory() + 8;
        counted.buffer->pitch = -16;
        {
            VideoBufferLock lock(counted.owner.Get());
            // The owner holds one reference; the lock adds one to a flat buffer and two to a
            // buffer with rows. All of them must be given back at the end of the scope.
            EXPECT_EQ(counted.buffer->References(), rows ? 3u : 2u);
            BYTE* scanLine0 = nullptr;
            LONG stride = 0;
            ASSERT_EQ(lock.Lock(4, 4, &scanLine0, &stride), S_OK);
            EXPECT_EQ(scanLine0, rows ? counted.buffer->Memory() + 8 : counted.buffer->Memory());
            EXPECT_EQ(stride, rows ? -16 : 4);
            EXPECT_EQ(counted.buffer->unlocks + counted.buffer->unlocks2D, 0);
        }
        EXPECT_EQ(counted.buffer->locks2D, rows ? 1 : 0);
        EXPECT_EQ(counted.buffer->unlocks2D, rows ? 1 : 0);
        EXPECT_EQ(counted.buffer->locks, rows ? 0 : 1);
        EXPECT_EQ(counted.buffer->unlocks, rows ? 0 : 1);
        EXPECT_EQ(counted.buffer->References(), 1u);
    }
}

TEST(VideoBufferLock, FailedOrMissingLockUnlocksNothing)
{
    for (const bool rows : {false, true}) {
        for (const bool attempt : {false, true}) {
            SCOPED_TRACE(std::string(rows ? "with rows" : "flat") +
                         (attempt ? ", lock failed" : ", never locked"));
            Counted counted = MakeCounted(64, rows);
            // Both results are set so that the lock fails whichever way it goes.
            counted.buffer->lockResult = E_OUTOFMEMORY;
            counted.buffer->lock2DResult = E_OUTOFMEMORY;
            {
                VideoBufferLock lock(counted.owner.Get());
                if (attempt) {
                    BYTE* scanLine0 = kUntouched;
                    LONG stride = kUntouchedStride;
                    // 16 * 4 is exactly the 64 bytes held, so the failure comes from the buffer's
                    // own lock and not from the length check. Nothing was locked, so unlike the
                    // too-small case no unlock may follow.
                    EXPECT_EQ(lock.Lock(-16, 4, &scanLine0, &stride), E_OUTOFMEMORY);
                    EXPECT_EQ(scanLine0, kUntouched);
                    EXPECT_EQ(stride, kUntouchedStride);
                }
            }
            EXPECT_EQ(counted.buffer->unlocks, 0);
            EXPECT_EQ(counted.buffer->unlocks2D, 0);
            EXPECT_EQ(counted.buffer->References(), 1u);
        }
    }
}

TEST(VideoBufferLock, SecondLockIsRefusedAndLocksNothingMore)
{
    Counted counted = MakeCounted(64, false);
    {
        VideoBufferLock lock(counted.owner.Get());
        BYTE* scanLine0 = nullptr;
        LONG stride = 0;
        ASSERT_EQ(lock.Lock(16, 4, &scanLine0, &stride), S_OK);
        // The refusal leaves the first lock in force, and the destructor still releases it exactly
        // once.
        EXPECT_EQ(lock.Lock(16, 4, &scanLine0, &stride), MF_E_INVALIDREQUEST);
    }
    EXPECT_EQ(counted.buffer->locks, 1);
    EXPECT_EQ(counted.buffer->unlocks, 1);
}

}  // namespace
