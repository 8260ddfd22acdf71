/*
 * Replaces the C allocation functions for the whole program, so that library code uses them too.
 * Each call that has work to do passes through ThroughHeapLock, which looks at the watch, takes
 * the lock, faults if asked to and only then calls glibc. The functions at the end set the two
 * flags or take the lock for good. Nothing here turns the watch off or gives that lock back.
 */
#include "tests/platform/dbghelp/HeapWatch.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <thread>

// glibc's allocator under its own names, which the replacements below call.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_watching{false};
std::atomic<bool> g_faultInNext{false};
// Constant-initialised, so allocations before main find it ready.
std::mutex g_heapLock;
// Volatile, so that the compiler cannot see the null write coming and drop it.
int* volatile g_nowhere = nullptr;

// Every entry of the heap: the watch first, so that a watched crash path ends
// at once instead of waiting for a lock that a test holds.
template <class Call>
auto ThroughHeapLock(Call call)
{
    // Only write and _exit are used here, as neither touches the heap; exit would run handlers
    // that may allocate and come back here.
    if (g_watching.load()) {
        constexpr char kMessage[] = "the crash path used the heap\n";
        ::write(2, kMessage, sizeof kMessage - 1);
        ::_exit(veyra::test::kHeapUsedWhileCrashing);
    }
    const std::lock_guard lock(g_heapLock);
    // The exchange clears the flag, so one call faults and no later one. The write comes after the
    // lock is taken, so whatever handles the fault runs with the heap locked.
    if (g_faultInNext.exchange(false)) {
        *g_nowhere = 1;
    }
    return call();
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept
{
    return ThroughHeapLock([&] { return __libc_malloc(size); });
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    return ThroughHeapLock([&] { return __libc_calloc(count, size); });
}

void* realloc(void* block, std::size_t size) noexcept
{
    return ThroughHeapLock([&] { return __libc_realloc(block, size); });
}

void free(void* block) noexcept
{
    // Freeing null does no work on the heap, so it passes even while the heap is watched or
    // locked.
    if (block != nullptr) {
        ThroughHeapLock([&] {
            __libc_free(block);
            return 0;
        });
    }
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    return ThroughHeapLock([&] { return __libc_memalign(alignment, size); });
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    // Goes through memalign and takes no lock itself, because the mutex is not recursive.
    return memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept
{
    // The alignment must be a power of two and a multiple of the pointer size. With 8-byte
    // pointers, 4 fails the second test; 24 passes it but fails the third, as 24 & 23 is 16.
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* allocated = memalign(alignment, size);
    if (allocated == nullptr) {
        return ENOMEM;
    }
    *block = allocated;
    return 0;
}

void* valloc(std::size_t size) noexcept
{
    return ThroughHeapLock([&] { return __libc_valloc(size); });
}

void* pvalloc(std::size_t size) noexcept
{
    return ThroughHeapLock([&] { return __libc_pvalloc(size); });
}

}  // extern "C"

namespace veyra::test {

void WatchHeap()
{
    g_watching.store(true);
}

void FaultInNextAllocation()
{
    g_faultInNext.store(true);
}

void HoldHeapLockOnAnotherThread()
{
    // Static, so that the detached thread, which never ends, can use it after this function has
    // returned.
    static std::atomic<bool> held{false};
    std::thread([] {
        g_heapLock.lock();
        held.store(true);
        for (;;) {
            ::pause();
        }
    }).detach();
    // Polls in steps of one millisecond, 10,000 times at most, so it gives up after about ten
    // seconds. Neither the flag nor nanosleep needs the heap, which is locked by then.
    const timespec step{0, 1'000'000};
    for (int waited = 0; waited < 10'000 && !held.load(); ++waited) {
        ::nanosleep(&step, nullptr);
    }
    if (!held.load()) {
        ::_exit(4);  // the test then fails on the exit code
    }
}

}  // namespace veyra::test
