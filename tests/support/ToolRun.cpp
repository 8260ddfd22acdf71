/*
 * Starts a program with its output in files, polls until it ends or its time is up, and turns the
 * wait status and the files into a ToolRun. Waiting passes through Reap(), which sets ended_ and
 * status_ together; signals are sent only while ended_ is false, since a reaped id may belong to
 * another process. Failed starts, time-outs and sanitizer reports are recorded with ADD_FAILURE,
 * which lets the caller continue and still receive a result.
 */
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

extern char** environ;

namespace veyra::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 10ms;

// The variables through which the test environment gives each sanitizer its
// exit code (cmake/VeyraTargets.cmake).
constexpr const char* kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                                             "TSAN_OPTIONS"};

// The first line of every sanitizer's report.
constexpr std::string_view kSanitizerReports[] = {
    "ERROR: AddressSanitizer",  "ERROR: LeakSanitizer",
    ": runtime error: ",        "SUMMARY: UndefinedBehaviorSanitizer",
    "WARNING: ThreadSanitizer",
};

// Whether a sanitizer of this environment ends a program with that code.
bool IsSanitizerExitCode(int code)
{
    constexpr std::string_view kExitCode = "exitcode=";
    for (const char* variable : kSanitizerOptions) {
        const char* value = std::getenv(variable);
        const std::string_view options = value == nullptr ? "" : value;
        const std::size_t at = options.find(kExitCode);
        int given = 0;
        if (at != std::string_view::npos) {
            const char* digits = options.data() + at + kExitCode.size();
            const auto [end, error] =
                std::from_chars(digits, options.data() + options.size(), given);
            // The number stops at the first character that is not a digit:
            // "exitcode=23:verbosity=1" gives 23. A value with no digits sets an error and matches
            // nothing.
            if (error == std::errc() && end != digits && given == code) {
                return true;
            }
        }
    }
    return false;
}

bool HasSanitizerReport(const std::string& err)
{
    for (const std::string_view report : kSanitizerReports) {
        if (err.find(report) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& scratch)
    : program_(program)
{
    // Each run its own files, so that programs running at once keep apart.
    static std::atomic<unsigned> runs{0};
    // The first run writes tool-1-out.txt and tool-1-err.txt. The count belongs to this process,
    // so test processes running side by side need separate scratch folders.
    const std::string run = "tool-" + std::to_string(++runs);
    out_ = scratch / (run + "-out.txt");
    err_ = scratch / (run + "-err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        pid_ = pid;
    } else {
        ADD_FAILURE() << program << " could not be started";
    }
    posix_spawn_file_actions_destroy(&actions);
}

RunningTool::~RunningTool()
{
    // After Finish() has reaped the program there is nothing left to kill.
    if (Started() && !ended_) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
}

void RunningTool::Signal(int signal) const
{
    if (Started() && !ended_) {
        kill(pid_, signal);
    }
}

bool RunningTool::Reap(bool block)
{
    // WNOHANG makes waitpid return 0 while the program runs, which leaves ended_ false. status_
    // means something only once ended_ is true.
    if (!ended_ && waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) {
        ended_ = true;
    }
    return ended_;
}

bool RunningTool::WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Started() is tested before Reap(), because waitpid with -1 would wait for any child of the
    // test.
    while (Started() && !Reap(false) && std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // Asked once more after the end or the deadline, so a condition met by the program's last
    // action still counts.
    return ready();
}

std::string RunningTool::ErrSoFar() const
{
    return FileContent(err_);
}

ToolRun RunningTool::Finish(std::chrono::seconds limit)
{
    ToolRun run;
    // The constructor has already recorded the failure; the caller gets the defaults, with
    // exitCode -1.
    if (!Started()) {
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Reap(false) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollInterval);
    }
    if (!ended_) {
        ADD_FAILURE() << program_ << " did not end within " << limit.count() << " s and was killed";
        kill(pid_, SIGKILL);
        // Blocks until the killed program is reaped, so status_ is set before it is decoded below.
        Reap(true);
        run.timedOut = true;
    }
    // Only one of the two fields is filled: exit(2) gives exitCode 2 and endSignal 0, while an
    // abort gives exitCode -1 and endSignal SIGABRT.
    if (WIFEXITED(status_)) {
        run.exitCode = WEXITSTATUS(status_);
    } else if (WIFSIGNALED(status_)) {
        run.endSignal = WTERMSIG(status_);
    }
    // Read after the program has been reaped, so everything it wrote to the files itself is
    // included.
    run.out = FileContent(out_);
    run.err = FileContent(err_);
    // Both signs are checked, as a sanitizer may report and let the program go on to exit with 0.
    if (IsSanitizerExitCode(run.exitCode) || HasSanitizerReport(run.err)) {
        ADD_FAILURE() << program_ << " ended with a sanitizer report (exit code " << run.exitCode
                      << "):\n"
                      << run.err;
    }
    return run;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& scratch, std::chrono::seconds limit)
{
    // The temporary lives until Finish() returns, and its destructor then finds a started program
    // already reaped.
    return RunningTool(program, arguments, scratch).Finish(limit);
}

}  // namespace veyra::test
