/*
 * Tests the critical section functions and the scoped CriticalSectionLock: allocation and release,
 * re-entry by the owner, and exclusion of other threads. The fixture gives each test a fresh
 * section, and OtherThreadCanEnter reports from outside whether it is held.
 */
#include "platform/com/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class CriticalSectionTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeCriticalSection(&section_); }
    void TearDown() override { DeleteCriticalSection(&section_); }

    // Whether another thread can take the section right now.
    bool OtherThreadCanEnter()
    {
        bool entered = false;
        // A separate thread is needed because the section is recursive: a try by the owner itself
        // would succeed. The thread that enters also leaves, and the join comes before the result
        // is read.
        std::thread other([&] {
            entered = TryEnterCriticalSection(&section_) != FALSE;
            if (entered) {
                LeaveCriticalSection(&section_);
            }
        });
        other.join();
        return entered;
    }

    CRITICAL_SECTION section_{};
};

TEST(CriticalSectionLifetime, InitializeAllocatesAndDeleteFrees)
{
    CRITICAL_SECTION section{};
    InitializeCriticalSection(&section);
    EXPECT_NE(section.mutex, nullptr);
    DeleteCriticalSection(&section);
    EXPECT_EQ(section.mutex, nullptr);
}

TEST_F(CriticalSectionTest, IsRecursiveForItsOwner)
{
    EnterCriticalSection(&section_);
    EnterCriticalSection(&section_);
    // A successful try counts as an entry like the two before it, so three leaves are needed to
    // free the section.
    EXPECT_EQ(TryEnterCriticalSection(&section_), TRUE);
    LeaveCriticalSection(&section_);
    LeaveCriticalSection(&section_);
    // Still held once.
    EXPECT_FALSE(OtherThreadCanEnter());
    LeaveCriticalSection(&section_);
    EXPECT_TRUE(OtherThreadCanEnter());
}

TEST_F(CriticalSectionTest, TryEnterFailsWhileAnotherThreadHoldsIt)
{
    EXPECT_TRUE(OtherThreadCanEnter());
    {
        CriticalSectionLock lock(section_);
        EXPECT_FALSE(OtherThreadCanEnter());
    }
    EXPECT_TRUE(OtherThreadCanEnter());
}

TEST_F(CriticalSectionTest, ExcludesOtherThreads)
{
    constexpr int kThreads = 8;
    constexpr int kIterations = 20000;
    long counter = 0;  // deliberately not atomic: the section guards it
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIterations; ++i) {
                CriticalSectionLock lock(section_);
                // fetch_add returns the earlier value, so anything but 0 means that another thread
                // was inside at the same moment.
                if (inside.fetch_add(1) != 0) {
                    overlaps.fetch_add(1);
                }
                // Re-entering from inside must not deadlock.
                CriticalSectionLock again(section_);
                // A read followed by a write: if two threads overlapped, increments could be lost
                // and the total fall short of 8 * 20000 = 160000.
                counter = counter + 1;
                // Runs before the locks are released at the end of the iteration; otherwise the
                // next thread could see a stale 1 and report a false overlap.
                inside.fetch_sub(1);
            }
        });
    }
    // All threads must be joined before the plain counter is read.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIterations);
    EXPECT_EQ(overlaps.load(), 0);
}

}  // namespace
