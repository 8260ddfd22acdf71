#pragma once
// A program that runs beside a test: started with its standard output on a
// pipe that a thread of the test drains as it comes (so that a chatty program
// never stalls on a full pipe), waited for with a deadline, killed when the
// test is done with it. Every wait ends by itself.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace veyra::test {

class ChildProcess {
public:
    // Starts `program` with `arguments` in this process's environment; its
    // standard error goes where the test's goes.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        output_ = output[0];
        reader_ = std::thread([this] { Drain(); });
    }
    ~ChildProcess()
    {
        Kill();
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }

    // True once the program has written `text` to its standard output.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = kPatience)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] {
            return out_.find(text) != std::string::npos || ended_;
        }) && out_.find(text) != std::string::npos;
    }
    std::string Output() const
    {
        const std::lock_guard lock(mutex_);
        return out_;
    }

    // The exit status once the program has ended by itself within the limit;
    // -1 for a program ended by a signal.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit = kPatience)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // What it wrote before it ended is all there before the caller looks.
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(5), [this] { return ended_; });
        return exitCode_;
    }

    void Signal(int signal) const
    {
        if (pid_ > 0) {
            ::kill(pid_, signal);
        }
    }

    // Kills the program and reaps it.
    void Kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            exitCode_ = -1;
        }
    }

    static constexpr std::chrono::milliseconds kPatience{30000};

private:
    // Until the pipe ends, or the test is done with the program (a program it
    // started may hold the pipe open longer).
    void Drain()
    {
        while (!stop_ && output_ >= 0) {
            pollfd readable{output_, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            const std::lock_guard lock(mutex_);
            out_.append(chunk, static_cast<std::size_t>(got));
            arrived_.notify_all();
        }
        const std::lock_guard lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::optional<int> exitCode_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::string out_;
    bool ended_ = false;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace veyra::test
