/*
 * Exercises VirtualProtect and WriteProcessMemory on one anonymous private page that the fixture
 * maps before each test and unmaps after it. The page starts zeroed and writable, so a test can
 * tell from its bytes whether a refused write left anything behind. FindMapping gives a second
 * view of the page's protection, apart from what VirtualProtect itself reports.
 */
#include "platform/com/HResult.h"
#include "platform/com/Handle.h"
#include "platform/com/LastError.h"
#include "platform/memory/ProcessMaps.h"
#include "platform/memory/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using veyra::platform::FindMapping;
using veyra::platform::MemoryMapping;

class VirtualMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page_ = static_cast<unsigned char*>(
            ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(page_, MAP_FAILED);
    }
    void TearDown() override { ::munmap(page_, kPage); }

    static constexpr std::size_t kPage = 4096;
    unsigned char* page_ = nullptr;
};

TEST_F(VirtualMemoryTest, ProtectionChangesAndTheOldOneIsReported)
{
    DWORD old = 0;
    // Protection works on whole pages: asking for bytes 10 to 29 changes the entire page, which is
    // why the next call, made from the page start, reports PAGE_READONLY as the old value.
    ASSERT_EQ(VirtualProtect(page_ + 10, 20, PAGE_READONLY, &old), TRUE);
    EXPECT_EQ(old, PAGE_READWRITE);
    ASSERT_EQ(VirtualProtect(page_, kPage, PAGE_EXECUTE_READWRITE, &old), TRUE);
    EXPECT_EQ(old, PAGE_READONLY);
    ASSERT_EQ(VirtualProtect(page_, 1, PAGE_NOACCESS, &old), TRUE);
    EXPECT_EQ(old, PAGE_EXECUTE_READWRITE);
    MemoryMapping mapping;
    ASSERT_TRUE(FindMapping(reinterpret_cast<std::uintptr_t>(page_), mapping));
    EXPECT_FALSE(mapping.readable);
    // Code reports itself as executable and readable.
    ASSERT_TRUE(FindMapping(reinterpret_cast<std::uintptr_t>(&VirtualProtect), mapping));
    EXPECT_TRUE(mapping.executable && mapping.readable && !mapping.writable);
}

TEST_F(VirtualMemoryTest, BadProtectionRequestsAreRefused)
{
    DWORD old = 0;
    // Each row has one fault: a zero size, a null pointer for the old protection, a value that
    // combines two protections (0x3 is PAGE_NOACCESS with PAGE_READONLY), and an address where
    // nothing is mapped.
    const struct {
        void* address;
        SIZE_T size;
        DWORD protection;
        DWORD* old;
        DWORD error;
    } cases[] = {
        {page_, 0, PAGE_READONLY, &old, ERROR_INVALID_PARAMETER},
        {page_, 8, PAGE_READONLY, nullptr, ERROR_INVALID_PARAMETER},
        {page_, 8, 0x3, &old, ERROR_INVALID_PARAMETER},
        {reinterpret_cast<void*>(0x1000), 8, PAGE_READONLY, &old, ERROR_INVALID_ADDRESS},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(VirtualProtect(c.address, c.size, c.protection, c.old), FALSE) << c.error;
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(VirtualMemoryTest, WritesOnlyWritableMemoryOfThisProcess)
{
    const char text[] = "patched";
    // Starts at a value the call cannot produce here, so the check below proves that the count was
    // written: 8, for seven letters and the terminator.
    SIZE_T written = 99;
    ASSERT_EQ(WriteProcessMemory(GetCurrentProcess(), page_ + 3, text, sizeof text, &written),
              TRUE);
    EXPECT_EQ(written, sizeof text);
    EXPECT_EQ(std::memcmp(page_ + 3, text, sizeof text), 0);

    DWORD old = 0;
    ASSERT_EQ(VirtualProtect(page_, kPage, PAGE_READONLY, &old), TRUE);
    EXPECT_EQ(WriteProcessMemory(GetCurrentProcess(), page_, "x", 1, &written), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
    // The count was 8 after the first write, so a refused write must reset it to 0.
    EXPECT_EQ(written, 0u);
    // Still zero from the mapping, because the first write began at offset 3.
    EXPECT_EQ(page_[0], 0);
    // A range that runs on into the read-only page is refused whole. The
    // address sanitizer's allocator may claim the page after ours for itself,
    // so the case is checked while that page is still what the test made.
    ASSERT_EQ(VirtualProtect(page_, kPage, PAGE_READWRITE, &old), TRUE);
    MemoryMapping after;
    if (FindMapping(reinterpret_cast<std::uintptr_t>(page_ + kPage), after) && !after.writable) {
        // Two of the four bytes would fit in our page and two would not. The first two must stay
        // unwritten as well, so the whole range has to be checked before any copying.
        EXPECT_EQ(WriteProcessMemory(GetCurrentProcess(), page_ + kPage - 2, "abcd", 4, nullptr),
                  FALSE);
        EXPECT_EQ(page_[kPage - 2], 0);
    }

    // Any value other than the current process's handle will do; the page is writable again by
    // now, so only the handle can cause the refusal.
    const HANDLE other = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(1234));
    EXPECT_EQ(WriteProcessMemory(other, page_, "x", 1, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
