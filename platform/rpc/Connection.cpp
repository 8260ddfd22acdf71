/*
 * Holds the server's end of a client connection: it sends replies within a time limit and keeps
 * the client's contexts by id. AcquireContext gives a shared hold for Read and an exclusive one
 * otherwise; ReleaseContext or StoreContext ends the exclusive hold and wakes those waiting. End
 * runs down the contexts that are free and leaves those in use to the release or store that frees
 * them. Rundowns are collected under the mutex but run after it is dropped, so a slow one does not
 * block other calls and one that comes back to this connection does not deadlock.
 */
#include "platform/rpc/Connection.h"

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

// Makes a single attempt. False also covers a client that has gone, and unlike Send it leaves the
// connection as it is.
bool Connection::TrySend(std::span<const std::uint8_t> message)
{
    return ::send(socket_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(message.size());
}

void Connection::Send(std::span<const std::uint8_t> message)
{
    // One deadline covers all the retries: if 3 seconds have passed, the next wait lasts at most
    // 2000 ms.
    const auto deadline = std::chrono::steady_clock::now() + kSendPatience;
    for (;;) {
        // A full socket answers EAGAIN at once, so the waiting happens in poll, where the deadline
        // bounds it.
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
        // Time left is cut to whole milliseconds, so 0.6 ms counts as none. The shutdown makes the
        // I/O loop read the end of the connection and clean up; the descriptor itself stays valid
        // until the destructor.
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
        // Looked up again after each wait, because the context may have been erased meanwhile and
        // the old iterator with it.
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
        // Claimed before waiting for the readers, so that new ones cannot keep it waiting forever.
        // With two readers inside, a third stops in the loop above while holders falls from 2 to
        // 0.
        context->second.closing = true;
        // Nothing can forget the context while it is being closed.
        contextsChanged_.wait(lock, [context] { return context->second.holders == 0; });
    }
    value = context->second.value;
    return RPC_S_OK;
}

void Connection::ReleaseContext(std::uint64_t id, ContextUse use)
{
    Due due;
    {
        std::lock_guard lock(mutex_);
        const auto context = contexts_.find(id);
        // The call may have closed the context through StoreContext, which leaves nothing to
        // release.
        if (context == contexts_.end()) {
            return;
        }
        if (use == ContextUse::Read) {
            --context->second.holders;
        } else {
            context->second.closing = false;
        }
        // End passed over this context while it was in use; its last user makes the rundown due.
        if (ended_ && context->second.holders == 0 && !context->second.closing) {
            Forget(context, due);
        }
        contextsChanged_.notify_all();
    }
    RunDown(due);
}

// Returns the id for the reply, 0 meaning no context. On a fresh connection, id 0 with a value
// gives 1; storing null under 1 then erases it and gives 0, as does an unknown id. A context keeps
// the rundown it was created with.
std::uint64_t Connection::StoreContext(std::uint64_t id, void* value, ContextRundown rundown)
{
    Due due;
    {
        std::lock_guard lock(mutex_);
        if (id == 0) {
            if (value == nullptr) {
                return 0;
            }
            id = nextContextId_++;
            const auto context = contexts_.emplace(id, Context{value, rundown}).first;
            // The client left while the procedure was opening this context. End has already gone
            // through the table, so nothing later would run it down.
            if (ended_) {
                Forget(context, due);
            }
        } else if (const auto context = contexts_.find(id); context == contexts_.end()) {
            id = 0;
        } else if (value == nullptr) {
            // A null value means the procedure closed the context itself, so no rundown is due.
            contexts_.erase(context);
            id = 0;
        } else {
            context->second.value = value;
            context->second.closing = false;
            if (ended_ && context->second.holders == 0) {
                Forget(context, due);
            }
        }
        contextsChanged_.notify_all();
    }
    RunDown(due);
    return id;
}

void Connection::End()
{
    Due due;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a call finishing at the same moment either has freed its context
        // before the loop below or sees ended_ and runs it down itself.
        ended_ = true;
        for (auto context = contexts_.begin(); context != contexts_.end();) {
            // Taken first, because Forget erases the entry and invalidates its iterator.
            const auto next = std::next(context);
            if (context->second.holders == 0 && !context->second.closing) {
                Forget(context, due);
            }
            context = next;
        }
    }
    RunDown(due);
}

void Connection::Forget(std::map<std::uint64_t, Context>::iterator context, Due& due)
{
    // Room first, so that the context is never lost without its rundown.
    due.reserve(due.size() + 1);
    due.push_back(context->second);
    contexts_.erase(context);
}

void Connection::RunDown(const Due& due)
{
    for (const Context& context : due) {
        if (context.rundown == nullptr) {
            continue;
        }
        // Caught for each context, so that one failing rundown does not keep the rest from
        // running.
        try {
            context.rundown(context.value);
        } catch (...) {
            // A rundown has no caller to tell.
        }
    }
}

}  // namespace veyra::platform::rpc
