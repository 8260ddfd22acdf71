#include "platform/com/Thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

DWORD KernelThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

TEST(Thread, CurrentThreadIdIsTheKernelThreadId)
{
    EXPECT_EQ(GetCurrentThreadId(), KernelThreadId());
    // The main thread's kernel id is the process id.
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentProcessId());
}

TEST(Thread, CurrentThreadIdDiffersAcrossThreads)
{
    constexpr int kThreads = 4;
    std::vector<DWORD> ids(kThreads);
    std::vector<DWORD> kernelIds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ids[t] = GetCurrentThreadId();
            kernelIds[t] = KernelThreadId();
            EXPECT_EQ(GetCurrentThreadId(), ids[t]);  // stable within a thread
            // Keep every thread alive until all have read their id, so that
            // the kernel cannot hand one id out twice.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<DWORD> distinct(ids.begin(), ids.end());
    distinct.insert(GetCurrentThreadId());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads + 1));
    EXPECT_EQ(ids, kernelIds);
}

TEST(Thread, CurrentProcessIdIsThePid)
{
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

TEST(Thread, SleepWaitsAtLeastTheTimeAsked)
{
    const auto start = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    Sleep(0);  // a yield; returns
}

}  // namespace
