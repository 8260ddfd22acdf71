/*
 * Checks the plain memory buffer: its initial contents, the bounds of its current length, its
 * nested locks and its refusal of null out pointers. The tests are independent and create their
 * own buffers. Throughout, the maximum length is fixed at creation, while the current length
 * starts at 0 and is moved by SetCurrentLength.
 */
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr HRESULT kNotLocked = MakeHResult(0x8007009E);  // ERROR_WAS_UNLOCKED

TEST(MemoryBufferTest, StartsEmptyWithZeroedMemory)
{
    ComPtr<IMFMediaBuffer> buffer = NewMemoryBuffer(64);
    BYTE* data = nullptr;
    DWORD max = 0;
    // A non-zero start value shows that Lock really reports the 0.
    DWORD current = 99;
    ASSERT_EQ(buffer->Lock(&data, &max, &current), S_OK);
    EXPECT_EQ(max, 64u);
    EXPECT_EQ(current, 0u);
    // All 64 allocated bytes are checked, although the current length is still 0.
    EXPECT_TRUE(std::all_of(data, data + 64, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(buffer->Unlock(), S_OK);
}

TEST(MemoryBufferTest, AZeroLengthBufferIsValid)
{
    IMFMediaBuffer* raw = nullptr;
    ASSERT_EQ(MFCreateMemoryBuffer(0, &raw), S_OK);
    ComPtr<IMFMediaBuffer> buffer = ComPtr<IMFMediaBuffer>::Attach(raw);
    DWORD max = 99;
    EXPECT_EQ(buffer->GetMaxLength(&max), S_OK);
    EXPECT_EQ(max, 0u);
    BYTE* data = nullptr;
    // Only the success of the lock is checked; with a maximum of 0 there is no byte to read
    // through the pointer.
    EXPECT_EQ(buffer->Lock(&data, nullptr, nullptr), S_OK);
    EXPECT_EQ(buffer->Unlock(), S_OK);
    EXPECT_EQ(buffer->SetCurrentLength(0), S_OK);
    EXPECT_EQ(buffer->SetCurrentLength(1), E_INVALIDARG);
}

TEST(MemoryBufferTest, CurrentLengthStaysWithinTheMaximum)
{
    ComPtr<IMFMediaBuffer> buffer = NewMemoryBuffer(16);
    EXPECT_EQ(buffer->SetCurrentLength(16), S_OK);
    EXPECT_EQ(buffer->SetCurrentLength(17), E_INVALIDARG);
    DWORD current = 0;
    EXPECT_EQ(buffer->GetCurrentLength(&current), S_OK);
    // The refused 17 must leave the accepted 16 in place.
    EXPECT_EQ(current, 16u);
    BYTE* data = nullptr;
    DWORD seen = 0;
    buffer->Lock(&data, nullptr, &seen);
    EXPECT_EQ(seen, 16u);
    buffer->Unlock();
}

TEST(MemoryBufferTest, LocksNestAndUnlocksMustMatchThem)
{
    ComPtr<IMFMediaBuffer> buffer = NewMemoryBuffer(8);
    BYTE* first = nullptr;
    BYTE* second = nullptr;
    ASSERT_EQ(buffer->Lock(&first, nullptr, nullptr), S_OK);
    ASSERT_EQ(buffer->Lock(&second, nullptr, nullptr), S_OK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(buffer->Unlock(), S_OK);
    EXPECT_EQ(buffer->Unlock(), S_OK);
    // Two locks allow two unlocks; the third has no lock to match and reports an error.
    EXPECT_EQ(buffer->Unlock(), kNotLocked);
}

TEST(MemoryBufferTest, NullOutPointersAreRefused)
{
    ComPtr<IMFMediaBuffer> buffer = NewMemoryBuffer(8);
    DWORD max = 0;
    // Lock insists on the data pointer only. The two length pointers are optional, as other tests
    // here pass null for them.
    EXPECT_EQ(buffer->Lock(nullptr, &max, nullptr), E_POINTER);
    EXPECT_EQ(buffer->GetMaxLength(nullptr), E_POINTER);
    EXPECT_EQ(buffer->GetCurrentLength(nullptr), E_POINTER);
    EXPECT_EQ(MFCreateMemoryBuffer(8, nullptr), E_POINTER);
}

}  // namespace
