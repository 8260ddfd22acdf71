#pragma once
// The line a person watches while frames stream: frames done and the rate so
// far, redrawn in place a few times a second on a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace veyra::frameserver {

class ProgressLine {
public:
    // Draws nothing unless `enabled`; a total of 0 is no planned end.
    ProgressLine(bool enabled, std::uint64_t total, std::FILE* terminal = stderr);

    void Update(std::uint64_t done);
    // Leaves the last state on its own line.
    void Finish(std::uint64_t done);

private:
    void Draw(std::uint64_t done, std::chrono::steady_clock::time_point now);

    bool enabled_;
    std::uint64_t total_;
    std::FILE* terminal_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace veyra::frameserver
