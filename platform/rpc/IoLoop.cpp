#include "platform/rpc/IoLoop.h"

#include "platform/rpc/Connection.h"
#include "platform/rpc/Message.h"
#include "platform/rpc/ServerRuntime.h"
#include "platform/rpc/Wire.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace veyra::platform::rpc {
namespace {

// A pidfd for the process at the other end, or -1 when the kernel gives none.
// Without SO_PEERPIDFD the pid is opened and the connection checked to be still
// open afterwards: while the client holds its end its pid cannot be reused, so
// the pidfd is the client's. False when the client is already gone.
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

struct IoLoop::Watched {
    int socket;
    std::u16string endpoint;
    // Null for a listening socket.
    std::shared_ptr<Connection> connection;
};

IoLoop::IoLoop(ServerRuntime& runtime)
    : runtime_(runtime), epoll_(::epoll_create1(EPOLL_CLOEXEC)), buffer_(kMaxMessageBytes + 1)
{
}

bool IoLoop::AddListener(int socket, std::u16string endpoint)
{
    if (epoll_ < 0) {
        return false;
    }
    // Listeners live as long as the process.
    listeners_.push_back(std::make_unique<Watched>(Watched{socket, std::move(endpoint), nullptr}));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = listeners_.back().get();
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
        listeners_.pop_back();
        return false;
    }
    // Called under the runtime's lock, so started_ needs none of its own.
    if (!started_) {
        std::thread([this] { Run(); }).detach();
        started_ = true;
    }
    return true;
}

void IoLoop::Run()
{
    epoll_event events[64];
    for (;;) {
        const int ready = ::epoll_wait(epoll_, events, std::size(events), -1);
        for (int i = 0; i < ready; ++i) {
            auto* watched = static_cast<Watched*>(events[i].data.ptr);
            if (watched->connection == nullptr) {
                Accept(*watched);
            } else if (!Receive(*watched)) {
                EndConnection(watched);
            }
        }
    }
}

void IoLoop::Accept(Watched& listener)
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
            return;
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
            connections_.emplace(watched, std::move(owned));
        } catch (...) {
            continue;  // the connection closes its socket and pidfd as it goes
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.ptr = watched;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
            connections_.erase(watched);
        }
    }
}

bool IoLoop::Receive(Watched& watched)
{
    Connection& connection = *watched.connection;
    for (;;) {
        const ssize_t size =
            ::recv(connection.Socket(), buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (size < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno == EAGAIN;
        }
        // A zero-length read is the end of the connection; an empty message
        // is no request either.
        if (static_cast<std::size_t>(size) < kRequestHeaderBytes) {
            return false;
        }
        const std::size_t kept = std::min<std::size_t>(size, kMaxMessageBytes);
        const std::span<const std::uint8_t> message(buffer_.data(), kept);
        const std::optional<RequestHeader> header = DecodeRequestHeader(message);
        if (!header) {
            return false;  // not a peer of this runtime
        }
        if (static_cast<std::size_t>(size) > kMaxMessageBytes ||
            header->payloadLength != kept - kRequestHeaderBytes) {
            runtime_.RefuseMalformed(connection, header->callId);
            continue;
        }
        runtime_.OnRequest(watched.connection, *header, message.subspan(kRequestHeaderBytes));
    }
}

void IoLoop::EndConnection(Watched* watched)
{
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, watched->socket, nullptr);
    watched->connection->End();
    connections_.erase(watched);
}

}  // namespace veyra::platform::rpc
