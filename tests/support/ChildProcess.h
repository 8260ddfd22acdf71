#pragma once
// A program run beside the test, ended and reaped by the object at the latest;
// every wait for it is bounded.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veyra::test {

class ChildProcess {
public:
    // Starts `program` with `arguments` (program name not included) in the
    // test's environment; its output goes to `output` (both streams) when
    // given, else to the test's own. Pid() is -1 when it could not start.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& output = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // The exit code once the program ends within `limit`; nullopt when it is
    // still running then or ended by a signal.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);

    // Ends it with SIGKILL and reaps it.
    void Kill();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Polls `condition` every few milliseconds until it holds or `limit` passes.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        struct timespec pause {
            0, 5'000'000
        };
        nanosleep(&pause, nullptr);
    }
    return true;
}

}  // namespace veyra::test
