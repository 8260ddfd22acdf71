#include "platform/rpc/ClientConnection.h"

#include "platform/rpc/Message.h"
#include "platform/rpc/Wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <span>

namespace veyra::platform::rpc {

ClientConnection::ClientConnection(int socket) : socket_(socket), reader_([this] { Read(); }) {}

ClientConnection::~ClientConnection()
{
    // Ends the reader's wait; the server sees the connection end.
    ::shutdown(socket_, SHUT_RDWR);
    reader_.join();
    ::close(socket_);
}

bool ClientConnection::Lost() const
{
    const std::lock_guard lock(mutex_);
    return lost_;
}

RPC_STATUS ClientConnection::Register(std::uint32_t& callId, Pending& pending)
{
    const std::lock_guard lock(mutex_);
    if (lost_) {
        return RPC_S_CALL_FAILED_DNE;
    }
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
        sent = ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    std::unique_lock lock(mutex_);
    if (sent != static_cast<ssize_t>(request.size())) {
        if (const auto entry = pending_.find(callId);
            entry != pending_.end() && entry->second == &pending) {
            pending_.erase(entry);
        }
        return RPC_S_CALL_FAILED_DNE;
    }
    replied_.wait(lock, [&pending] { return pending.done; });
    return pending.status;
}

void ClientConnection::Read()
{
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(kMaxMessageBytes + 1);
    } catch (const std::bad_alloc&) {
        buffer.clear();
    }
    while (!buffer.empty()) {
        const ssize_t size = ::recv(socket_, buffer.data(), buffer.size(), MSG_TRUNC);
        if (size < 0 && errno == EINTR) {
            continue;
        }
        if (size <= 0) {
            break;
        }
        const std::size_t kept = std::min<std::size_t>(size, kMaxMessageBytes);
        const std::span<const std::uint8_t> message(buffer.data(), kept);
        const std::optional<ReplyHeader> header = DecodeReplyHeader(message);
        if (!header) {
            break;  // not a server of this runtime
        }
        const std::lock_guard lock(mutex_);
        const auto entry = pending_.find(header->callId);
        if (entry == pending_.end()) {
            continue;  // a reply nobody waits for
        }
        Pending& pending = *entry->second;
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
        pending_.erase(entry);
        replied_.notify_all();
    }
    ::shutdown(socket_, SHUT_RDWR);
    const std::lock_guard lock(mutex_);
    lost_ = true;
    for (auto& [callId, pending] : pending_) {
        pending->status = RPC_S_CALL_FAILED;
        pending->done = true;
    }
    pending_.clear();
    replied_.notify_all();
}

}  // namespace veyra::platform::rpc
