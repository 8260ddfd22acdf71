#include "tests/diagnostics/LogFile.h"
#include "tests/platform/dbghelp/HeapWatch.h"
#include "tests/platform/dbghelp/MiniDumpReader.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using veyra::test::FileContent;
using veyra::test::MiniDumpReader;
using veyra::test::RunTool;
using veyra::test::TempFile;
using veyra::test::ToolRun;

class CrashDumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's faults must reach the handler; in this build the
        // sanitizers take them first.
        if (std::string(CRASHING_PROGRAM).empty()) {  // a sanitizer build builds none
            GTEST_SKIP() << "the sanitizers own the fatal signals in this build";
        }
    }

    // The program watches its heap from the fault on: the filter, its log
    // record and the dump must not allocate. `limit` bounds the whole run.
    ToolRun Crash(const std::string& mode, const std::string& option = "",
                  std::chrono::seconds limit = std::chrono::seconds(60))
    {
        ToolRun run = RunTool(CRASHING_PROGRAM, {mode, option}, prefix_.Scratch(), limit);
        EXPECT_NE(run.exitCode, veyra::test::kHeapUsedWhileCrashing)
            << mode << ": the crash path used the heap";
        return run;
    }

    // lldb in batch mode, bounded in time; its script errors go to standard error.
    ToolRun Lldb(const std::vector<std::string>& commands)
    {
        std::vector<std::string> arguments = {"--batch", "--no-lldbinit", "--core",
                                              Dump().string()};
        for (const std::string& command : commands) {
            arguments.push_back("-o");
            arguments.push_back(command);
        }
        return RunTool(LLDB_PROGRAM, arguments, prefix_.Scratch(), std::chrono::seconds(120));
    }

    std::filesystem::path Dump() const { return TempFile(prefix_, "Veyra-core.dmp"); }

    veyra::test::TemporaryPrefix prefix_;
};

// The proof that the file is a minidump debuggers read: lldb finds the
// crashing thread and names the function that wrote through a null pointer.
TEST_F(CrashDumpTest, LldbNamesTheCrashingFunction)
{
    ASSERT_FALSE(std::string(LLDB_PROGRAM).empty())
        << "lldb is missing: scripts/install-deps.sh installs it";
    veyra::test::CreateTempFolder(prefix_);
    const ToolRun crash = Crash("null-write");
    EXPECT_EQ(crash.exitCode, 0x05);  // the low byte of the access violation's code
    ASSERT_TRUE(std::filesystem::exists(Dump()));

    const ToolRun lldb = Lldb({"thread list", "bt"});
    EXPECT_FALSE(lldb.timedOut);
    EXPECT_NE(lldb.out.find("stop reason = signal SIGSEGV"), std::string::npos) << lldb.out;
    EXPECT_TRUE(std::regex_search(lldb.out, std::regex(R"(frame #0: .*VeyraCrashInKnownFunction)")))
        << lldb.out;
    EXPECT_TRUE(std::regex_search(lldb.out, std::regex(R"(frame #1: .*`main)"))) << lldb.out;
}

TEST_F(CrashDumpTest, StackOverflowAndAbortLeaveDumpsLldbOpens)
{
    ASSERT_FALSE(std::string(LLDB_PROGRAM).empty());
    veyra::test::CreateTempFolder(prefix_);
    const struct {
        const char* mode;
        int exitCode;
        const char* stop;
        const char* function;
    } crashes[] = {
        {"stack-overflow", 0xFD, "signal SIGSEGV", "VeyraOverflowTheStack"},
        {"abort", 0x15, "signal SIGABRT", "abort"},
    };
    for (const auto& crash : crashes) {
        std::filesystem::remove(Dump());
        EXPECT_EQ(Crash(crash.mode).exitCode, crash.exitCode) << crash.mode;
        const ToolRun lldb = Lldb({"thread list", "bt 5"});
        EXPECT_NE(lldb.out.find(std::string("stop reason = ") + crash.stop), std::string::npos)
            << crash.mode << ": " << lldb.out;
        EXPECT_NE(lldb.out.find(crash.function), std::string::npos) << crash.mode << lldb.out;
    }
}

TEST_F(CrashDumpTest, LaterCrashReplacesTheEarlierDump)
{
    veyra::test::CreateTempFolder(prefix_);
    std::ofstream(Dump(), std::ios::binary) << std::string(10'000'000, 'z');
    Crash("null-write");
    const MiniDumpReader dump(Dump());
    EXPECT_TRUE(dump.Valid());
    EXPECT_LT(std::filesystem::file_size(Dump()), 10'000'000u);
    ASSERT_TRUE(dump.Exception().has_value());
}

TEST_F(CrashDumpTest, MissingTempFolderStillEndsTheProcessAtOnce)
{
    std::filesystem::create_directories(prefix_.Path() / "drive_c" / "Windows");
    const ToolRun crash = Crash("null-write");
    EXPECT_FALSE(crash.timedOut);
    EXPECT_EQ(crash.exitCode, 0x05);
    EXPECT_FALSE(std::filesystem::exists(Dump()));
}

TEST_F(CrashDumpTest, CrashIsLoggedWithTheDumpPath)
{
    veyra::test::CreateTempFolder(prefix_);
    Crash("null-write", "log");
    const std::string log = FileContent(TempFile(prefix_, "Veyra-Lnd.txt"));
    const std::vector<std::string> lines = veyra::test::Lines(log.substr(3));
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_TRUE(std::regex_match(
        lines[0], veyra::test::RecordLine("INFO", "veyra::MiniDump::InitMinDump", "InitMinDump")));
    EXPECT_TRUE(std::regex_match(
        lines[1], veyra::test::RecordLine("INFO", "veyra::MiniDump::MyUnhandledExceptionFilter",
                                          "crashed, dumpPath:C:\\Windows\\Temp\\Veyra-core.dmp")))
        << lines[1];
}

// The platform's file system finds names whatever their case; so does the
// filter's, with a search of each folder that allocates nothing either.
TEST_F(CrashDumpTest, DumpFindsFoldersWrittenInAnotherCaseWithoutTheHeap)
{
    const std::filesystem::path temp = prefix_.Path() / "drive_c" / "WINDOWS" / "temp";
    std::filesystem::create_directories(temp);
    const ToolRun crash = Crash("null-write", "log");
    EXPECT_EQ(crash.exitCode, 0x05) << crash.err;
    const MiniDumpReader dump(temp / "Veyra-core.dmp");
    EXPECT_TRUE(dump.Valid());
    EXPECT_TRUE(dump.Exception().has_value());
}

// A crash inside the heap's lock, the usual end of a corrupted heap: the
// filter needs neither the heap nor its lock, so the dump is written at once,
// where a filter waiting for the lock would run into the platform's time
// limit for filters, which ends the process without a dump.
TEST_F(CrashDumpTest, CrashInsideTheHeapLockStillWritesTheDumpAtOnce)
{
    veyra::test::CreateTempFolder(prefix_);
    const char* const modes[] = {"crash-in-allocation", "crash-while-heap-held"};
    for (const char* mode : modes) {
        std::filesystem::remove(Dump());
        const ToolRun crash = Crash(mode, "log", std::chrono::seconds(20));
        EXPECT_FALSE(crash.timedOut) << mode;
        EXPECT_EQ(crash.exitCode, 0x05) << mode << ": " << crash.err;
        const MiniDumpReader dump(Dump());
        EXPECT_TRUE(dump.Valid()) << mode;
        EXPECT_TRUE(dump.Exception().has_value()) << mode;
    }
    // Both crashes were logged, through the appender and not the heap.
    const std::string log = FileContent(TempFile(prefix_, "Veyra-Lnd.txt"));
    EXPECT_EQ(veyra::test::Lines(log.substr(3)).size(), 4u) << log;
}

TEST_F(CrashDumpTest, LaterFilterCannotReplaceTheHandler)
{
    veyra::test::CreateTempFolder(prefix_);
    const ToolRun crash = Crash("null-write", "replace");
    EXPECT_NE(crash.out.find("previous=null"), std::string::npos) << crash.out;
    EXPECT_EQ(crash.out.find("replacing filter ran"), std::string::npos);
    EXPECT_EQ(crash.exitCode, 0x05);
    EXPECT_TRUE(MiniDumpReader(Dump()).Valid());
}

}  // namespace
