// The tool runner: a sanitizer's report or exit code fails the test whatever
// the test expects of the program, and a program that does not end is killed.

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <string>

namespace {

using namespace std::chrono_literals;

// Runs small shell scripts and sleep as child programs and checks what the runner reports about
// them. Shell hands a script to RunTool, and the two tests that must act on a live program use
// RunningTool, whose Finish gives the same kind of result. Where the runner itself has to fail the
// test, the call sits inside EXPECT_NONFATAL_FAILURE, which turns the expected failure into a
// pass.
veyra::test::ToolRun Shell(const veyra::test::TemporaryPrefix& prefix, const std::string& script)
{
    return veyra::test::RunTool("/bin/sh", {"-c", script}, prefix.Scratch());
}

TEST(ToolRun, KeepsWhatTheProgramWroteAndItsExitCode)
{
    const veyra::test::TemporaryPrefix prefix;
    const veyra::test::ToolRun run = Shell(prefix, "echo out; echo err >&2; exit 3");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "out\n");
    EXPECT_EQ(run.err, "err\n");
}

TEST(ToolRun, SanitizerReportsFailTheTest)
{
    const veyra::test::TemporaryPrefix prefix;
    const char* reports[] = {
        "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010",
        "==1==ERROR: LeakSanitizer: detected memory leaks",
        "Options.cpp:12:5: runtime error: signed integer overflow",
        "WARNING: ThreadSanitizer: data race (pid=1)",
    };
    for (const char* report : reports) {
        // Exit 1 is what a tool says for an ordinary failure.
        const std::string script = std::string("echo '") + report + "' >&2; exit 1";
        // The macro wants exactly one non-fatal failure with this text, so a report that went
        // unnoticed and a report counted twice both fail here.
        EXPECT_NONFATAL_FAILURE(Shell(prefix, script), "sanitizer report");
    }
}

TEST(ToolRun, SanitizerExitCodesFailTheTest)
{
    const veyra::test::TemporaryPrefix prefix;
    setenv("ASAN_OPTIONS", "detect_leaks=1:exitcode=86", 1);
    setenv("UBSAN_OPTIONS", "exitcode=87:print_stacktrace=1", 1);
    EXPECT_NONFATAL_FAILURE(Shell(prefix, "exit 86"), "exit code 86");
    EXPECT_NONFATAL_FAILURE(Shell(prefix, "exit 87"), "exit code 87");
    // 85 is named by neither option string, so it comes back as an ordinary exit code and no
    // failure is recorded.
    EXPECT_EQ(Shell(prefix, "exit 85").exitCode, 85);
}

TEST(ToolRun, ProgramThatDoesNotEndIsKilled)
{
    const veyra::test::TemporaryPrefix prefix;
    veyra::test::ToolRun run;
    // The result is assigned to a variable declared outside the macro so that the checks below can
    // still read it.
    EXPECT_NONFATAL_FAILURE(
        run = veyra::test::RunningTool("/bin/sleep", {"600"}, prefix.Scratch()).Finish(1s),
        "did not end within 1 s");
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.endSignal, SIGKILL);
    EXPECT_TRUE(run.timedOut);
}

TEST(ToolRun, WaitsUntilTheProgramIsReadyAndSignalsIt)
{
    const veyra::test::TemporaryPrefix prefix;
    veyra::test::RunningTool tool(
        "/bin/sh",
        {"-c",
         "trap 'echo stopped >&2; exit 0' TERM; echo ready >&2; while :; do sleep 0.05; done"},
        prefix.Scratch());
    // The script prints ready after its trap is set. A SIGTERM sent earlier could meet the default
    // action and kill the shell before it writes stopped.
    ASSERT_TRUE(tool.WaitUntil([&] { return tool.ErrSoFar() == "ready\n"; }, 30s));
    tool.Signal(SIGTERM);
    const veyra::test::ToolRun run = tool.Finish();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "ready\nstopped\n");
}

}  // namespace
