/*
 * Maps thread identity and sleeping onto the Linux ids and std::this_thread.
 */
#include "platform/com/Thread.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Sleep(INFINITE) never returns.
constexpr DWORD kInfinite = 0xFFFFFFFF;

}  // namespace

extern "C" DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(::gettid());
}

extern "C" DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

extern "C" void Sleep(DWORD milliseconds)
{
    // Zero offers the processor to other threads without a timed wait.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // Must come before the finite sleep, which would end after about 49.7 days.
    if (milliseconds == kInfinite) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(24));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
