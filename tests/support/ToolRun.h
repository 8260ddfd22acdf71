#pragma once
// Runs a program the way a user runs it, its output kept in files. Every wait
// is bounded: a program that does not end in time is killed and the test
// fails. A sanitizer's report in the program's standard error, or its exit
// code, fails the test too, whatever exit code the test itself expects.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace veyra::test {

struct ToolRun {
    int exitCode = -1;      // -1 when the program did not end by itself
    int endSignal = 0;      // the signal that ended it, 0 when it exited
    bool timedOut = false;  // it was killed at the time limit
    std::string out;
    std::string err;
};

// Long enough for any tool run of the tests under the sanitizers.
inline constexpr std::chrono::seconds kToolTimeLimit{90};

inline std::string FileContent(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One started program. The destructor kills and reaps one still running.
class RunningTool {
public:
    // Starts `program` with `arguments` in this process's environment; its
    // standard output and error go to files in `scratch`.
    RunningTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& scratch);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const;

    // Polls `ready` until it holds or the program ends, at most `limit`; true
    // when it held.
    bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit);
    // What the program has written to its standard error so far.
    std::string ErrSoFar() const;
    // The file that takes its standard output.
    const std::filesystem::path& OutputFile() const { return out_; }

    // Waits for the end, at most `limit`, and kills the program after that.
    ToolRun Finish(std::chrono::seconds limit = kToolTimeLimit);

private:
    bool Reap(bool block);

    std::string program_;
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& scratch, std::chrono::seconds limit = kToolTimeLimit);

}  // namespace veyra::test
