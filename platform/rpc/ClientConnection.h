#pragma once
// A client's connection to an endpoint. Any number of threads call over it at
// once: each request carries a call id, and whichever waiting thread reads
// the next reply hands it to the call it belongs to, so a lone caller reads
// its own reply without a hand-over. When the server goes away, every waiting
// call ends with RPC_S_CALL_FAILED and later ones with RPC_S_CALL_FAILED_DNE.

#include "platform/rpc/RpcStatus.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace veyra::platform::rpc {

class ClientConnection {
public:
    // Takes ownership of a connected socket.
    explicit ClientConnection(int socket);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Sends the request made for the call id it is given and waits for its
    // reply: the reply's status, with its results in `payload`.
    template <class MakeRequest>
    RPC_STATUS Call(MakeRequest makeRequest, std::vector<std::uint8_t>& payload)
    {
        std::uint32_t callId = 0;
        Pending pending;
        RPC_STATUS status = Register(callId, pending);
        if (status == RPC_S_OK) {
            status = SendAndWait(makeRequest(callId), callId, pending);
            payload = std::move(pending.payload);
        }
        return status;
    }

    // True once the server is known to have gone away.
    bool Lost();

private:
    struct Pending {
        bool done = false;
        RPC_STATUS status = RPC_S_OK;
        std::vector<std::uint8_t> payload;
    };

    RPC_STATUS Register(std::uint32_t& callId, Pending& pending);
    RPC_STATUS SendAndWait(const std::vector<std::uint8_t>& request, std::uint32_t callId,
                           Pending& pending);
    // Reads one reply and hands it on; false when the connection has ended.
    bool ReadOne();
    // With the lock held: every waiting call fails.
    void EndAll();

    const int socket_;
    std::mutex mutex_;
    std::condition_variable replied_;
    std::map<std::uint32_t, Pending*> pending_;
    std::uint32_t nextCallId_ = 1;
    bool lost_ = false;
    // One waiting thread at a time reads the socket.
    bool reading_ = false;
    // The reader's buffer: a message, and a byte more to see that one was cut.
    std::vector<std::uint8_t> buffer_;
};

}  // namespace veyra::platform::rpc
