#pragma once
// The runtime's threads: calls and rundowns run on them, a new thread starts
// when none is free (up to a limit, beyond which work waits its turn), and a
// thread left idle for a while ends.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace veyra::platform::rpc {

class CallPool {
public:
    // False when no thread exists to run the work and none can be started.
    bool Submit(std::function<void()> work);
    // At most `limit` threads; at least `minimum` stay when idle.
    void SetLimits(std::size_t minimum, std::size_t limit);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t minimum_ = 1;
    std::size_t limit_ = 1;
};

}  // namespace veyra::platform::rpc
