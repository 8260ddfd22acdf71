#include "platform/rpc/ServerThreads.h"

#include "platform/rpc/Connection.h"
#include "platform/rpc/Message.h"
#include "platform/rpc/ServerRuntime.h"
#include "platform/rpc/Wire.h"

#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace veyra::platform::rpc {
namespace {

// Calls are short; a thousand threads of the default 8 MiB would reserve far
// more address space than they use.
constexpr std::size_t kThreadStack = 1024 * 1024;
constexpr int kIdleEndMs = 5000;
constexpr std::size_t kMaxGroups = 8;

// A pidfd for the process at the other end, or -1 when the kernel gives none.
// Without SO_PEERPIDFD the pid is opened and the connection checked to be
// still open afterwards: while the client holds its end its pid cannot be
// reused, so the pidfd is the client's. False when the client is already gone.
bool PeerPidfd(int socket, pid_t pid, int& pidfd)
{
    pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0 && pidfd >= 0) {
        return true;
    }
    pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        return errno != ESRCH;
    }
    pollfd peer{socket, POLLRDHUP, 0};
    if (::poll(&peer, 1, 0) == 1 && (peer.revents & (POLLRDHUP | POLLHUP)) != 0) {
        ::close(pidfd);
        pidfd = -1;
        return false;
    }
    return true;
}

}  // namespace

struct ServerThreads::Watched {
    int socket;
    std::u16string endpoint;
    // Null for a listening socket.
    std::shared_ptr<Connection> connection;
    Group* group;
    // Counts the turns handed from the thread that watches the socket again to
    // the thread that its next event wakes; the hand-over orders what the
    // first did with the socket before what the second does.
    std::atomic<std::uint64_t> turns{0};
};

ServerThreads::ServerThreads(ServerRuntime& runtime) : runtime_(runtime)
{
    // About one group for two processors: enough that no wait set is a queue,
    // few enough that each keeps threads busy.
    const std::size_t groups =
        std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, kMaxGroups);
    for (std::size_t i = 0; i < groups; ++i) {
        auto group = std::make_unique<Group>();
        group->epoll = ::epoll_create1(EPOLL_CLOEXEC);
        if (group->epoll < 0) {
            break;
        }
        groups_.push_back(std::move(group));
    }
}

void ServerThreads::SetLimits(std::size_t minimum, std::size_t limit)
{
    minimum = minimum < 1 ? 1 : minimum;
    minimum_ = minimum;
    limit_ = limit < minimum ? minimum : limit;
}

bool ServerThreads::AddListener(int socket, const std::u16string& endpoint)
{
    if (groups_.empty()) {
        return false;
    }
    // The first group also accepts the connections.
    Group& first = *groups_.front();
    {
        const std::lock_guard lock(mutex_);
        // Listeners live as long as the process.
        listeners_.push_back(
            std::unique_ptr<Watched>(new Watched{socket, endpoint, nullptr, &first}));
        epoll_event event{};
        event.events = EPOLLIN | EPOLLONESHOT;
        event.data.ptr = listeners_.back().get();
        if (::epoll_ctl(first.epoll, EPOLL_CTL_ADD, socket, &event) != 0) {
            listeners_.pop_back();
            return false;
        }
    }
    for (const auto& group : groups_) {
        std::size_t none = 0;
        if (group->threads.compare_exchange_strong(none, 1) && !StartThread(*group)) {
            --group->threads;
            if (group.get() == &first) {
                return false;
            }
        }
    }
    return true;
}

bool ServerThreads::StartThread(Group& group)
{
    struct Start {
        ServerThreads* threads;
        Group* group;
    };
    auto* start = new (std::nothrow) Start{this, &group};
    if (start == nullptr) {
        return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete start;
        return false;
    }
    pthread_attr_setstacksize(&attributes, kThreadStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(
                             &thread, &attributes,
                             [](void* argument) -> void* {
                                 const Start start = *static_cast<Start*>(argument);
                                 delete static_cast<Start*>(argument);
                                 start.threads->Serve(*start.group);
                                 return nullptr;
                             },
                             start) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        delete start;
    }
    return started;
}

void ServerThreads::KeepOneWaiting(Group& group)
{
    if (group.waiting.load() > 0) {
        return;
    }
    // Two, so that a burst of calls grows the threads it needs in a few
    // rounds rather than one thread after another.
    std::size_t threads = group.threads.load();
    std::size_t starting = 0;
    do {
        const std::size_t limit = limit_.load();
        if (threads >= limit) {
            return;
        }
        starting = std::min<std::size_t>(2, limit - threads);
    } while (!group.threads.compare_exchange_weak(threads, threads + starting));
    std::size_t started = 0;
    while (started < starting && StartThread(group)) {
        ++started;
    }
    // A thread that could not start is not waited for: this one comes back
    // to wait once its work is done.
    group.threads -= starting - started;
}

bool ServerThreads::MayEnd(Group& group)
{
    std::size_t threads = group.threads.load();
    while (threads > minimum_.load() && group.waiting.load() > 0) {
        if (group.threads.compare_exchange_weak(threads, threads - 1)) {
            return true;
        }
    }
    return false;
}

void ServerThreads::Serve(Group& group)
{
    std::vector<std::uint8_t> buffer;
    try {
        // One message at most kMaxMessageBytes long, and a byte more to see
        // that a longer one was cut.
        buffer.resize(kMaxMessageBytes + 1);
    } catch (const std::bad_alloc&) {
        --group.threads;
        return;
    }
    for (;;) {
        ++group.waiting;
        epoll_event event{};
        const int ready = ::epoll_wait(group.epoll, &event, 1, kIdleEndMs);
        --group.waiting;
        if (ready == 0 && MayEnd(group)) {
            return;
        }
        if (ready != 1) {
            continue;
        }
        KeepOneWaiting(group);
        auto* watched = static_cast<Watched*>(event.data.ptr);
        watched->turns.load(std::memory_order_acquire);
        try {
            if (watched->connection == nullptr) {
                Accept(*watched);
            } else {
                Receive(*watched, buffer);
            }
        } catch (...) {
            // Nothing a client sends may end the thread; its call has been answered.
        }
    }
}

void ServerThreads::Accept(Watched& listener)
{
    for (;;) {
        const int socket =
            ::accept4(listener.socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN) {
                // Out of descriptors or memory: the waiting client stays in
                // the backlog; pause instead of spinning on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            break;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        int pidfd = -1;
        if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            !PeerPidfd(socket, peer.pid, pidfd)) {
            ::close(socket);
            continue;
        }
        std::shared_ptr<Connection> connection;
        try {
            connection = std::make_shared<Connection>(
                socket, RpcCallerCredentials{peer.pid, peer.uid, peer.gid, pidfd},
                listener.endpoint);
        } catch (...) {
            ::close(socket);
            if (pidfd >= 0) {
                ::close(pidfd);
            }
            continue;
        }
        Group& group = *groups_[nextGroup_++ % groups_.size()];
        Watched* watched = nullptr;
        try {
            std::unique_ptr<Watched> owned(
                new Watched{socket, listener.endpoint, connection, &group});
            watched = owned.get();
            const std::lock_guard lock(mutex_);
            connections_.emplace(watched, std::move(owned));
        } catch (...) {
            continue;  // the connection closes its socket and pidfd as it goes
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        event.data.ptr = watched;
        if (::epoll_ctl(group.epoll, EPOLL_CTL_ADD, socket, &event) != 0) {
            const std::lock_guard lock(mutex_);
            connections_.erase(watched);
        }
    }
    Rearm(listener);
}

void ServerThreads::Rearm(Watched& watched)
{
    epoll_event event{};
    event.events = watched.connection == nullptr ? EPOLLIN | EPOLLONESHOT
                                                 : EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.ptr = &watched;
    const int epoll = watched.group->epoll;
    const int socket = watched.socket;
    // The last touch of `watched`: once it is watched again, the thread of
    // its next event may end it.
    watched.turns.fetch_add(1, std::memory_order_release);
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, socket, &event);
}

// One message per turn: the connection is watched again before the call
// runs, so that the next request on it can run beside this one.
void ServerThreads::Receive(Watched& watched, std::vector<std::uint8_t>& buffer)
{
    const std::shared_ptr<Connection> connection = watched.connection;
    ssize_t size;
    do {
        size = ::recv(connection->Socket(), buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    } while (size < 0 && errno == EINTR);
    if (size < 0 && errno == EAGAIN) {
        Rearm(watched);
        return;
    }
    // A zero-length read is the end of the connection; an empty or short
    // message is no request either.
    if (size < static_cast<ssize_t>(kRequestHeaderBytes)) {
        EndConnection(watched);
        return;
    }
    const std::size_t kept = std::min<std::size_t>(size, kMaxMessageBytes);
    const std::span<const std::uint8_t> message(buffer.data(), kept);
    const std::optional<RequestHeader> header = DecodeRequestHeader(message);
    if (!header) {
        EndConnection(watched);  // not a peer of this runtime
        return;
    }
    if (static_cast<std::size_t>(size) > kMaxMessageBytes ||
        header->payloadLength != kept - kRequestHeaderBytes) {
        Rearm(watched);
        ServerRuntime::Refuse(*connection, header->callId, RPC_X_BAD_STUB_DATA);
        return;
    }
    std::vector<std::uint8_t> payload;
    try {
        payload.assign(message.begin() + kRequestHeaderBytes, message.end());
    } catch (const std::bad_alloc&) {
        Rearm(watched);
        ServerRuntime::Refuse(*connection, header->callId, RPC_S_OUT_OF_MEMORY);
        return;
    }
    Rearm(watched);
    runtime_.OnRequest(connection, *header, std::move(payload));
}

void ServerThreads::EndConnection(Watched& watched)
{
    ::epoll_ctl(watched.group->epoll, EPOLL_CTL_DEL, watched.socket, nullptr);
    const std::shared_ptr<Connection> connection = watched.connection;
    {
        const std::lock_guard lock(mutex_);
        connections_.erase(&watched);
    }
    connection->End();
}

}  // namespace veyra::platform::rpc
