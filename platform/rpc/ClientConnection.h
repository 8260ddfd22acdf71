#pragma once
// A client's connection to an endpoint. Any number of threads call over it at
// once: each request carries a call id, and a reader thread hands every reply
// to the call that waits for it. When the server goes away, every waiting call
// ends with RPC_S_CALL_FAILED and later ones with RPC_S_CALL_FAILED_DNE.

#include "platform/rpc/RpcStatus.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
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

    // True once the server has gone away.
    bool Lost() const;

private:
    struct Pending {
        bool done = false;
        RPC_STATUS status = RPC_S_OK;
        std::vector<std::uint8_t> payload;
    };

    RPC_STATUS Register(std::uint32_t& callId, Pending& pending);
    RPC_STATUS SendAndWait(const std::vector<std::uint8_t>& request, std::uint32_t callId,
                           Pending& pending);
    void Read();

    const int socket_;
    mutable std::mutex mutex_;
    std::condition_variable replied_;
    std::map<std::uint32_t, Pending*> pending_;
    std::uint32_t nextCallId_ = 1;
    bool lost_ = false;
    std::thread reader_;
};

}  // namespace veyra::platform::rpc
