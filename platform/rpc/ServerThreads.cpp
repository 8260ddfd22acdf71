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
};

ServerThreads::ServerThreads(ServerRuntime& runtime)
    : runtime_(runtime), epoll_(::epoll_create1(EPOLL_CLOEXEC))
{
}

void ServerThreads::SetLimits(std::size_t minimum, std::size_t limit)
{
    const std::lock_guard lock(mutex_);
    minimum_ = minimum < 1 ? 1 : minimum;
    limit_ = limit < minimum_ ? minimum_ : limit;
}

bool ServerThreads::AddListener(int socket, const std::u16string& endpoint)
{
    if (epoll_ < 0) {
        return false;
    }
    std::unique_lock lock(mutex_);
    // Listeners live as long as the process.
    listeners_.push_back(std::make_unique<Watched>(Watched{socket, endpoint, nullptr}));
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.ptr = listeners_.back().get();
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
        listeners_.pop_back();
        return false;
    }
    if (threads_ == 0) {
        ++threads_;
        lock.unlock();
        if (!StartThread()) {
            lock.lock();
            --threads_;
            return false;
        }
    }
    return true;
}

bool ServerThreads::StartThread()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attributes, kThreadStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(
                             &thread, &attributes,
                             [](void* self) -> void* {
                                 static_cast<ServerThreads*>(self)->Serve();
                                 return nullptr;
                             },
                             this) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

void ServerThreads::KeepOneWaiting(std::unique_lock<std::mutex>& lock)
{
    if (waiting_ > 0 || threads_ >= limit_) {
        return;
    }
    // Two, so that a burst of calls grows the threads it needs in a few
    // rounds rather than one thread after another.
    const std::size_t starting = std::min<std::size_t>(2, limit_ - threads_);
    threads_ += starting;
    lock.unlock();
    std::size_t started = 0;
    while (started < starting && StartThread()) {
        ++started;
    }
    lock.lock();
    // A thread that could not start is not waited for: this one comes back
    // to wait once its work is done.
    threads_ -= starting - started;
}

void ServerThreads::Serve()
{
    std::vector<std::uint8_t> buffer;
    try {
        // One message at most kMaxMessageBytes long, and a byte more to see
        // that a longer one was cut.
        buffer.resize(kMaxMessageBytes + 1);
    } catch (const std::bad_alloc&) {
        const std::lock_guard lock(mutex_);
        --threads_;
        return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        ++waiting_;
        lock.unlock();
        epoll_event event{};
        const int ready = ::epoll_wait(epoll_, &event, 1, kIdleEndMs);
        lock.lock();
        --waiting_;
        if (ready == 0 && threads_ > minimum_ && waiting_ > 0) {
            --threads_;
            return;
        }
        if (ready != 1) {
            continue;
        }
        KeepOneWaiting(lock);
        lock.unlock();
        auto* watched = static_cast<Watched*>(event.data.ptr);
        try {
            if (watched->connection == nullptr) {
                Accept(*watched);
            } else {
                Receive(*watched, buffer);
            }
        } catch (...) {
            // Nothing a client sends may end the thread; its call has been answered.
        }
        lock.lock();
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
        Watched* watched = nullptr;
        try {
            auto owned = std::make_unique<Watched>(Watched{socket, listener.endpoint, connection});
            watched = owned.get();
            const std::lock_guard lock(mutex_);
            connections_.emplace(watched, std::move(owned));
        } catch (...) {
            continue;  // the connection closes its socket and pidfd as it goes
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        event.data.ptr = watched;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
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
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, watched.socket, &event);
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
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, watched.socket, nullptr);
    const std::shared_ptr<Connection> connection = watched.connection;
    {
        const std::lock_guard lock(mutex_);
        connections_.erase(&watched);
    }
    connection->End();
}

}  // namespace veyra::platform::rpc
