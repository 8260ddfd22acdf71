#pragma once
// The control server that the first transform of a process starts runs on a
// thread of its own, which logs until it listens. A test that removes the
// process logger waits for that first.

#include "tests/support/WaitUntil.h"
#include "transform/ControlServer.h"

#include <chrono>

namespace veyra::test {

// True once the control server listens; false after 20 s without.
inline bool WaitForControlServer()
{
    return WaitUntil(
        [] {
            // Nothing ends the server in these tests, so the host outlives the wait.
            const auto* host = LiveRpcServerHost.load();
            return host != nullptr && host->listening.load() == 1;
        },
        std::chrono::seconds(20));
}

}  // namespace veyra::test
