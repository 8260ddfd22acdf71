#pragma once
// Runs a program the way a user runs it, its output kept in files.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace veyra::test {

struct ToolRun {
    int exitCode = -1;      // -1 when the program did not end by itself
    int endSignal = 0;      // the signal that ended it, 0 when it exited
    bool timedOut = false;  // it was killed at the time limit
    std::string out;
    std::string err;
};

inline std::string FileContent(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `program` with `arguments` in this process's environment; its standard
// output and error go through files in `scratch`. A program still running at
// the time limit is killed.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch,
                       std::chrono::seconds limit = std::chrono::seconds(300))
{
    const std::filesystem::path out = scratch / "tool-out.txt";
    const std::filesystem::path err = scratch / "tool-err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    ToolRun run;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
        } else if (ended == pid && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        } else if (ended == pid && WIFSIGNALED(status)) {
            run.endSignal = WTERMSIG(status);
        }
    }
    run.out = FileContent(out);
    run.err = FileContent(err);
    return run;
}

}  // namespace veyra::test
