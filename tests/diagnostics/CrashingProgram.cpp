// A program that installs the crash-dump handler and then crashes the way its
// first argument names. With "log" as its second argument it sets up the log
// file first; with "replace" another filter is installed after the handler,
// and what SetUnhandledExceptionFilter answered is printed.
//
// From the moment before the fault on, the heap is watched (HeapWatch.h): a
// crash path that allocates ends the process with its own exit code. Two
// modes are not watched but fault while the heap's lock is held, which an
// allocating crash path would wait for: "crash-in-allocation" faults within
// an allocation, "crash-while-heap-held" while another thread holds the lock.

#include "diagnostics/LogSetup.h"
#include "diagnostics/MiniDump.h"
#include "tests/platform/dbghelp/HeapWatch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int* volatile g_nowhere = nullptr;

LONG ReplacingFilter(EXCEPTION_POINTERS*)
{
    ::write(1, "replacing filter ran\n", 21);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

extern "C" {
// Out of line and named, so that the debugger's backtrace shows it.
__attribute__((noinline)) void VeyraCrashInKnownFunction()
{
    *g_nowhere = 7;
}

// Ends only by running out of stack; the test keeps the compiler from calling
// it endless.
__attribute__((noinline)) int VeyraOverflowTheStack(long depth)
{
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (depth == -1) {
        return frame[0];
    }
    return VeyraOverflowTheStack(depth + 1) + frame[0];
}
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    const std::string mode = argv[1];
    const std::string option = argc >= 3 ? argv[2] : "";
    if (option == "log") {
        veyra::InstallFileLogger();
    }
    veyra::MiniDump::InitMinDump();
    if (option == "replace") {
        const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(ReplacingFilter);
        std::printf("previous=%s\n", previous == nullptr ? "null" : "set");
        std::fflush(stdout);
    }
    if (mode == "crash-in-allocation") {
        veyra::test::FaultInNextAllocation();
        void* volatile block = std::malloc(64);
        std::free(block);
    } else if (mode == "crash-while-heap-held") {
        veyra::test::HoldHeapLockOnAnotherThread();
        VeyraCrashInKnownFunction();
    }
    veyra::test::WatchHeap();
    if (mode == "null-write") {
        VeyraCrashInKnownFunction();
    } else if (mode == "stack-overflow") {
        return VeyraOverflowTheStack(0);
    } else if (mode == "abort") {
        std::abort();
    }
    ::_exit(3);  // no fault; the exit handlers would use the watched heap
}
