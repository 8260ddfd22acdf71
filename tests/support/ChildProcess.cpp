/*
 * Starts a program with posix_spawn, polls for its end with waitpid and ends it with SIGKILL. The
 * destructor goes through Kill(), which reaps through WaitForExit(), so one place sets reaped_ and
 * status_. A pid_ of -1 marks a failed start, and a reaped id is neither waited for nor signalled
 * again, because the system may reuse it.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <ctime>

extern char** environ;

namespace veyra::test {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        // Has to follow the open, since the actions run in order: descriptor 2 then shares
        // descriptor 1's file.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    Kill();
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds limit)
{
    if (pid_ < 0) {
        return std::nullopt;
    }
    WaitUntil(
        [this] {
            if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
                reaped_ = true;
            }
            return reaped_;
        },
        limit);
    // Running out of time and death by a signal both give nullopt; exit(3) gives 3.
    if (!reaped_ || !WIFEXITED(status_)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status_);
}

void ChildProcess::Kill()
{
    if (pid_ < 0 || reaped_) {
        return;
    }
    kill(pid_, SIGKILL);
    // A killed process is reaped at once; the bound only guards against a
    // process stuck in the kernel.
    WaitForExit(std::chrono::seconds(10));
}

}  // namespace veyra::test
