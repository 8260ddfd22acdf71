#pragma once
// The runtime's threads. They wait on the endpoints' sockets together, and
// the one that reads a request runs its call itself, so that a call costs one
// wake-up on the server's side. A thread that takes up a call first makes
// sure that another one waits (up to a limit of threads), and a thread left
// idle for a while ends. Connections are spread over a few groups of threads
// with a wait set each, since one set shared by every thread becomes a queue
// of its own. The kernel says who connected: the caller's pid, user and
// group, and a pidfd of its process.

#include <atomic>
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
    // At least `minimum` threads of each group stay when idle, at most `limit`
    // of a group run.
    void SetLimits(std::size_t minimum, std::size_t limit);

private:
    struct Watched;

    // A wait set and the threads that wait on it. The counts are atomics:
    // every call passes them, and no thread waits on another for them.
    struct Group {
        int epoll = -1;
        std::atomic<std::size_t> threads{0};
        std::atomic<std::size_t> waiting{0};
    };

    void Serve(Group& group);
    // Makes sure a thread of the group waits while this one works.
    void KeepOneWaiting(Group& group);
    // Whether this idle thread may end: others remain, and one of them waits.
    bool MayEnd(Group& group);
    bool StartThread(Group& group);
    void Accept(Watched& listener);
    void Receive(Watched& watched, std::vector<std::uint8_t>& buffer);
    void Rearm(Watched& watched);
    void EndConnection(Watched& watched);

    ServerRuntime& runtime_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::atomic<std::size_t> nextGroup_{0};
    std::atomic<std::size_t> minimum_{1};
    std::atomic<std::size_t> limit_{1};

    std::mutex mutex_;
    std::vector<std::unique_ptr<Watched>> listeners_;
    std::map<Watched*, std::unique_ptr<Watched>> connections_;
};

}  // namespace veyra::platform::rpc
