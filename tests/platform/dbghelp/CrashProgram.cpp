// A program that installs a filter and then faults the way its first
// argument names; the filter writes a minidump to C:\dump.dmp in the prefix
// and prints what it was handed, then answers as the second argument says
// ("continue-search"), or faults itself ("fault-in-filter"). From the moment
// before the fault on, the heap is watched (HeapWatch.h): a filter path that
// allocates ends the process with its own exit code. A thrown exception
// allocates on its way to the fault, so that one fault is not watched.

#include "platform/com/Thread.h"
#include "platform/dbghelp/Exception.h"
#include "platform/dbghelp/MiniDump.h"
#include "platform/prefix/CreateFile.h"
#include "tests/platform/dbghelp/HeapWatch.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

LONG g_verdict = EXCEPTION_EXECUTE_HANDLER;
bool g_faultInFilter = false;
int* volatile g_nowhere = nullptr;

LONG WriteDumpFilter(EXCEPTION_POINTERS* pointers)
{
    const HANDLE file = CreateFileW(u"C:\\dump.dmp", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pointers, FALSE};
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                          &exception, nullptr, nullptr);
        CloseHandle(file);
    }
    char line[128];
    const int length = std::snprintf(
        line, sizeof line, "code=%08x address=%p parameters=%u info0=%lu info1=%lx\n",
        pointers->ExceptionRecord->ExceptionCode, pointers->ExceptionRecord->ExceptionAddress,
        pointers->ExceptionRecord->NumberParameters,
        static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionInformation[0]),
        static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionInformation[1]));
    ::write(1, line, static_cast<std::size_t>(length));
    if (g_faultInFilter) {
        *g_nowhere = 1;
    }
    return g_verdict;
}

}  // namespace

extern "C" {
// Kept out of line and named, so that a debugger's backtrace shows them.
__attribute__((noinline)) void VeyraCrashByNullWrite(volatile int* target)
{
    *target = 42;
}

// Ends only by running out of stack; the limit keeps the compiler from
// calling it endless.
__attribute__((noinline)) int VeyraCrashByRecursion(long depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == -1) {
        return frame[0];
    }
    return VeyraCrashByRecursion(depth + 1) + frame[0];
}

__attribute__((noinline)) int VeyraCrashByDivision(int divisor)
{
    volatile int dividend = 7;
    return dividend / divisor;
}
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    const std::string mode = argv[1];
    if (argc >= 3 && std::strcmp(argv[2], "continue-search") == 0) {
        g_verdict = EXCEPTION_CONTINUE_SEARCH;
    }
    g_faultInFilter = argc >= 3 && std::strcmp(argv[2], "fault-in-filter") == 0;
    SetUnhandledExceptionFilter(WriteDumpFilter);
    if (mode == "throw") {
        throw std::runtime_error("nobody catches this");
    }
    if (mode == "thread-null-write") {
        std::thread([] {
            veyra::test::WatchHeap();
            VeyraCrashByNullWrite(nullptr);
        }).join();
        ::_exit(3);
    }
    veyra::test::WatchHeap();
    if (mode == "null-write") {
        VeyraCrashByNullWrite(nullptr);
    } else if (mode == "stack-overflow") {
        return VeyraCrashByRecursion(0);
    } else if (mode == "divide") {
        return VeyraCrashByDivision(0);
    } else if (mode == "illegal") {
        __builtin_trap();
    } else if (mode == "abort") {
        std::abort();
    }
    ::_exit(3);  // no fault; the exit handlers would use the watched heap
}
