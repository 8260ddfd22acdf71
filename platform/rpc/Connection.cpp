#include "platform/rpc/Connection.h"

#include "platform/rpc/ServerRuntime.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace veyra::platform::rpc {
namespace {

constexpr auto kSendPatience = std::chrono::seconds(5);

}  // namespace

Connection::Connection(int socket, RpcCallerCredentials caller, std::u16string endpoint)
    : socket_(socket), caller_(caller), endpoint_(std::move(endpoint))
{
}

Connection::~Connection()
{
    ::close(socket_);
    if (caller_.pidfd >= 0) {
        ::close(caller_.pidfd);
    }
}

bool Connection::TrySend(std::span<const std::uint8_t> message)
{
    return ::send(socket_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(message.size());
}

void Connection::Send(std::span<const std::uint8_t> message)
{
    const auto deadline = std::chrono::steady_clock::now() + kSendPatience;
    for (;;) {
        const ssize_t sent =
            ::send(socket_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(message.size())) {
            return;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            return;  // the client is gone; the I/O loop ends the connection
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::shutdown(socket_, SHUT_RDWR);
            return;
        }
        pollfd writable{socket_, POLLOUT, 0};
        ::poll(&writable, 1, static_cast<int>(left.count()));
    }
}

RPC_STATUS Connection::AcquireContext(std::uint64_t id, ContextUse use, void*& value)
{
    std::unique_lock lock(mutex_);
    auto context = contexts_.end();
    // A context that a call may be closing is not handed out until it is done.
    for (;;) {
        context = contexts_.find(id);
        if (context == contexts_.end()) {
            return RPC_X_SS_CONTEXT_MISMATCH;
        }
        if (!context->second.closing) {
            break;
        }
        contextsChanged_.wait(lock);
    }
    if (use == ContextUse::Read) {
        ++context->second.holders;
    } else {
        context->second.closing = true;
        // Nothing can forget the context while it is being closed.
        contextsChanged_.wait(lock, [context] { return context->second.holders == 0; });
    }
    value = context->second.value;
    return RPC_S_OK;
}

void Connection::ReleaseContext(std::uint64_t id, ContextUse use)
{
    std::lock_guard lock(mutex_);
    const auto context = contexts_.find(id);
    if (context == contexts_.end()) {
        return;
    }
    if (use == ContextUse::Read) {
        --context->second.holders;
    } else {
        context->second.closing = false;
    }
    if (ended_ && context->second.holders == 0 && !context->second.closing) {
        RunDown(context);
    }
    contextsChanged_.notify_all();
}

std::uint64_t Connection::StoreContext(std::uint64_t id, void* value, ContextRundown rundown)
{
    std::lock_guard lock(mutex_);
    if (id == 0) {
        if (value == nullptr) {
            return 0;
        }
        id = nextContextId_++;
        const auto context = contexts_.emplace(id, Context{value, rundown}).first;
        if (ended_) {
            RunDown(context);
        }
        return id;
    }
    const auto context = contexts_.find(id);
    if (context == contexts_.end()) {
        return 0;
    }
    if (value == nullptr) {
        contexts_.erase(context);
        id = 0;
    } else {
        context->second.value = value;
        context->second.closing = false;
        if (ended_ && context->second.holders == 0) {
            RunDown(context);
        }
    }
    contextsChanged_.notify_all();
    return id;
}

void Connection::End()
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    for (auto context = contexts_.begin(); context != contexts_.end();) {
        const auto next = std::next(context);
        if (context->second.holders == 0 && !context->second.closing) {
            RunDown(context);
        }
        context = next;
    }
}

void Connection::RunDown(std::map<std::uint64_t, Context>::iterator context)
{
    const Context forgotten = context->second;
    contexts_.erase(context);
    if (forgotten.rundown != nullptr) {
        ServerRuntime::Instance().RunDown(forgotten.rundown, forgotten.value);
    }
}

}  // namespace veyra::platform::rpc
