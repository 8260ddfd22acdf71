#include "platform/dbghelp/Exception.h"
#include "tests/platform/dbghelp/HeapWatch.h"
#include "tests/platform/dbghelp/MiniDumpReader.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using veyra::test::MiniDumpReader;
using veyra::test::RunTool;
using veyra::test::TemporaryPrefix;
using veyra::test::ToolRun;
namespace md = veyra::platform::minidump;

class UnhandledExceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Faults of the program must reach its filter, not this sanitizer's
        // report, and the filter ends the process itself.
        if (std::string(CRASH_PROGRAM).empty()) {  // a sanitizer build builds none
            GTEST_SKIP() << "the sanitizers own the fatal signals in this build";
        }
        std::filesystem::create_directories(prefix_.Path() / "drive_c");
    }

    // The program watches its heap from the fault on: the filter's file, its
    // dump and everything the platform does for them must not allocate.
    ToolRun Crash(const std::vector<std::string>& arguments)
    {
        ToolRun run =
            RunTool(CRASH_PROGRAM, arguments, prefix_.Scratch(), std::chrono::seconds(60));
        EXPECT_NE(run.exitCode, veyra::test::kHeapUsedWhileCrashing)
            << arguments[0] << ": the crash path used the heap";
        return run;
    }

    std::filesystem::path DumpFile() const { return prefix_.Path() / "drive_c" / "dump.dmp"; }

    TemporaryPrefix prefix_;
};

struct Fault {
    const char* mode;
    const char* code;  // as the filter prints it
    int signal;        // that the dump names
};

// The process ends with the exception code, of which the host keeps the low byte.
int ExitStatusOf(const char* code)
{
    return static_cast<int>(std::stoul(code, nullptr, 16) & 0xFF);
}

TEST_F(UnhandledExceptionTest, EveryFatalFaultReachesTheFilterWithTheCodeOfThePlatform)
{
    const Fault faults[] = {
        {"null-write", "c0000005", SIGSEGV},     {"thread-null-write", "c0000005", SIGSEGV},
        {"stack-overflow", "c00000fd", SIGSEGV}, {"divide", "c0000094", SIGFPE},
        {"illegal", "c000001d", SIGILL},         {"abort", "40000015", SIGABRT},
        {"throw", "40000015", SIGABRT},
    };
    for (const Fault& fault : faults) {
        std::filesystem::remove(DumpFile());
        const ToolRun run = Crash({fault.mode});
        EXPECT_EQ(run.exitCode, ExitStatusOf(fault.code)) << fault.mode;
        EXPECT_NE(run.out.find(std::string("code=") + fault.code), std::string::npos)
            << fault.mode << ": " << run.out;
        const MiniDumpReader dump(DumpFile());
        ASSERT_TRUE(dump.Valid()) << fault.mode;
        ASSERT_TRUE(dump.Exception().has_value()) << fault.mode;
        EXPECT_EQ(dump.Exception()->ExceptionRecord.ExceptionCode,
                  static_cast<ULONG32>(fault.signal))
            << fault.mode;
    }
}

TEST_F(UnhandledExceptionTest, AccessViolationNamesTheWriteAndTheAddress)
{
    const ToolRun run = Crash({"null-write"});
    EXPECT_NE(run.out.find("parameters=2 info0=1 info1=0"), std::string::npos) << run.out;
    // The dump's exception context is the faulting instruction's.
    const MiniDumpReader dump(DumpFile());
    ASSERT_TRUE(dump.Exception().has_value());
    const md::ExceptionStreamRecord exception = *dump.Exception();
    const CONTEXT context = dump.Context(exception.ThreadContext);
    EXPECT_EQ(context.Rip, exception.ExceptionRecord.ExceptionAddress);
    EXPECT_EQ(exception.ExceptionRecord.ExceptionInformation[0], 1u);
}

TEST_F(UnhandledExceptionTest, ContinueSearchLeavesTheFaultToItsOwnAction)
{
    const ToolRun run = Crash({"null-write", "continue-search"});
    EXPECT_EQ(run.endSignal, SIGSEGV);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(MiniDumpReader(DumpFile()).Valid());
}

TEST_F(UnhandledExceptionTest, FaultInsideTheFilterEndsTheProcessWithoutLooping)
{
    const ToolRun run = Crash({"null-write", "fault-in-filter"});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.endSignal, SIGSEGV);
    // The first fault reached the filter once.
    EXPECT_EQ(run.out.find("code="), run.out.rfind("code="));
}

LONG FirstFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG SecondFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(SetUnhandledExceptionFilterTest, ReturnsTheFilterItReplaces)
{
    EXPECT_EQ(SetUnhandledExceptionFilter(FirstFilter), nullptr);
    EXPECT_EQ(SetUnhandledExceptionFilter(SecondFilter), &FirstFilter);
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &SecondFilter);
}

TEST(SetUnhandledExceptionFilterTest, EntryStartsWithAnAlignedPatchSite)
{
    const auto entry = reinterpret_cast<const unsigned char*>(&SetUnhandledExceptionFilter);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(entry) % 8, 0u);
    // One instruction covers the 8 bytes, so no thread can stop inside them.
    const unsigned char eightByteNop[] = {0x0f, 0x1f, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(entry, eightByteNop, sizeof eightByteNop), 0);
}

}  // namespace
