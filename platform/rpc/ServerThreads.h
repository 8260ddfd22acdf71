#pragma once
// The runtime's threads. They wait on the endpoints' sockets together, and
// the one that reads a request runs its call itself, so that a call costs one
// wake-up on the server's side. A thread that takes up a call first makes
// sure that another one waits (up to a limit of threads), and a thread left
// idle for a while ends. The kernel says who connected: the caller's pid,
// user and group, and a pidfd of its process.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veyra::platform::rpc {

class Connection;
class ServerRuntime;

class ServerThreads {
public:
    explicit ServerThreads(ServerRuntime& runtime);
    ServerThreads(const ServerThreads&) = delete;
    ServerThreads& operator=(const ServerThreads&) = delete;

    // Serves a listening socket for the rest of the process's life; false when
    // it cannot be watched.
    bool AddListener(int socket, const std::u16string& endpoint);
    // At least `minimum` threads stay when idle, at most `limit` run.
    void SetLimits(std::size_t minimum, std::size_t limit);

private:
    struct Watched;

    void Serve();
    // Makes sure a thread waits while this one works; with the lock held.
    void KeepOneWaiting(std::unique_lock<std::mutex>& lock);
    bool StartThread();
    void Accept(Watched& listener);
    void Receive(Watched& watched, std::vector<std::uint8_t>& buffer);
    void Rearm(Watched& watched);
    void EndConnection(Watched& watched);

    ServerRuntime& runtime_;
    const int epoll_;

    std::mutex mutex_;
    std::size_t threads_ = 0;
    std::size_t waiting_ = 0;
    std::size_t minimum_ = 1;
    std::size_t limit_ = 1;
    std::vector<std::unique_ptr<Watched>> listeners_;
    std::map<Watched*, std::unique_ptr<Watched>> connections_;
};

}  // namespace veyra::platform::rpc
