#pragma once
// Waiting for a condition that another process or thread brings about, never
// longer than a limit.

#include <chrono>
#include <thread>

namespace veyra::test {

// Polls `condition` every few milliseconds until it holds or `limit` passes;
// whether it held.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace veyra::test
