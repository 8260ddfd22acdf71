/*
 * Shares one socket among many calling threads. Register files a pointer to the caller's Pending
 * under a fresh id; SendAndWait sends the request and then either reads replies through ReadOne or
 * sleeps while another thread reads. The mutex guards the map, the flags and each filed Pending,
 * but is not held during a send or a blocking read. An entry leaves the map when its reply
 * arrives, its send fails or EndAll fails it, and the Pending must live until then.
 */
#include "platform/rpc/ClientConnection.h"

#include "platform/rpc/Message.h"
#include "platform/rpc/Wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <span>

namespace veyra::platform::rpc {

ClientConnection::ClientConnection(int socket) : socket_(socket), buffer_(kMaxMessageBytes + 1) {}

ClientConnection::~ClientConnection()
{
    ::close(socket_);
}

bool ClientConnection::Lost()
{
    const std::lock_guard lock(mutex_);
    // An idle connection learns of its server's end only by looking.
    if (!lost_ && pending_.empty()) {
        // The zero timeout looks without waiting. With calls pending the look is skipped, as their
        // reader sees the end itself.
        pollfd peer{socket_, POLLRDHUP, 0};
        if (::poll(&peer, 1, 0) == 1 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            lost_ = true;
        }
    }
    return lost_;
}

RPC_STATUS ClientConnection::Register(std::uint32_t& callId, Pending& pending)
{
    const std::lock_guard lock(mutex_);
    if (lost_) {
        return RPC_S_CALL_FAILED_DNE;
    }
    // The counter wraps: after 4294967295 comes 0, which is skipped, then 1, unless a long-running
    // call still holds it.
    do {
        callId = nextCallId_++;
    } while (callId == 0 || pending_.contains(callId));
    pending_.emplace(callId, &pending);
    return RPC_S_OK;
}

RPC_STATUS ClientConnection::SendAndWait(const std::vector<std::uint8_t>& request,
                                         std::uint32_t callId, Pending& pending)
{
    ssize_t sent;
    do {
        // The endpoint's sockets keep message boundaries, so threads may send at once without
        // mixing their requests. MSG_NOSIGNAL turns a closed peer into an error instead of
        // SIGPIPE.
        sent = ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    std::unique_lock lock(mutex_);
    if (sent != static_cast<ssize_t>(request.size())) {
        // EndAll may have emptied the map during the send, so the entry is removed only if it is
        // still this call's.
        if (const auto entry = pending_.find(callId);
            entry != pending_.end() && entry->second == &pending) {
            pending_.erase(entry);
        }
        return RPC_S_CALL_FAILED_DNE;
    }
    // The reply may already be here, read by another thread between the send and the lock. If A
    // reads B's reply, it marks B done, wakes it and goes on waiting for its own.
    while (!pending.done) {
        if (reading_) {
            replied_.wait(lock);
            continue;
        }
        // Set before unlocking, so that one thread at a time uses buffer_. The lock must be free
        // during ReadOne, which takes it to deliver the reply.
        reading_ = true;
        lock.unlock();
        const bool open = ReadOne();
        lock.lock();
        reading_ = false;
        if (!open) {
            EndAll();
        }
        // Another waiter takes over the reading.
        replied_.notify_all();
    }
    return pending.status;
}

bool ClientConnection::ReadOne()
{
    ssize_t size;
    do {
        // MSG_TRUNC gives the message's real length even when the buffer cut it, which the size
        // check below relies on.
        size = ::recv(socket_, buffer_.data(), buffer_.size(), MSG_TRUNC);
    } while (size < 0 && errno == EINTR);
    if (size <= 0) {
        return false;
    }
    const std::size_t kept = std::min<std::size_t>(size, kMaxMessageBytes);
    const std::span<const std::uint8_t> message(buffer_.data(), kept);
    const std::optional<ReplyHeader> header = DecodeReplyHeader(message);
    if (!header) {
        return false;  // not a server of this runtime
    }
    const std::lock_guard lock(mutex_);
    const auto entry = pending_.find(header->callId);
    if (entry == pending_.end()) {
        return true;  // a reply nobody waits for
    }
    Pending& pending = *entry->second;
    // A reply with a wrong length fails its own call only; the connection stays usable.
    if (static_cast<std::size_t>(size) > kMaxMessageBytes ||
        header->payloadLength != kept - kReplyHeaderBytes) {
        pending.status = RPC_X_BAD_STUB_DATA;
    } else {
        pending.status = header->status;
        try {
            pending.payload.assign(message.begin() + kReplyHeaderBytes, message.end());
        } catch (const std::bad_alloc&) {
            pending.status = RPC_S_OUT_OF_MEMORY;
        }
    }
    pending.done = true;
    // Removed under the same lock that set done: once it is released, the owner may return and its
    // Pending is gone.
    pending_.erase(entry);
    return true;
}

void ClientConnection::EndAll()
{
    // From here Register refuses new calls, and a binding that asks Lost connects anew. The
    // descriptor stays open until the destructor, since other threads may still be using it.
    lost_ = true;
    // The server learns of it too, if it is still there.
    ::shutdown(socket_, SHUT_RDWR);
    for (auto& [callId, pending] : pending_) {
        pending->status = RPC_S_CALL_FAILED;
        pending->done = true;
    }
    pending_.clear();
}

}  // namespace veyra::platform::rpc
