#pragma once
// One client's connection to an endpoint, on the server side: the caller as
// the kernel named it, the replies sent back, and the context handles the
// client holds (ServerCall.h says how calls share them).

#include "platform/rpc/CurrentCall.h"
#include "platform/rpc/ServerCall.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace veyra::platform::rpc {

class Connection {
public:
    // Takes ownership of the socket and of the caller's pidfd.
    Connection(int socket, RpcCallerCredentials caller, std::u16string endpoint);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int Socket() const { return socket_; }
    const RpcCallerCredentials& Caller() const { return caller_; }
    const std::u16string& Endpoint() const { return endpoint_; }

    // Sends one message, waiting a while for room. A client that reads nothing
    // for that long loses its connection rather than a runtime thread.
    void Send(std::span<const std::uint8_t> message);
    // Sends without waiting; false when the client is not reading.
    bool TrySend(std::span<const std::uint8_t> message);

    RPC_STATUS AcquireContext(std::uint64_t id, ContextUse use, void*& value);
    void ReleaseContext(std::uint64_t id, ContextUse use);
    std::uint64_t StoreContext(std::uint64_t id, void* value, ContextRundown rundown);

    // The client went away: every context it left open is run down once no
    // call holds it.
    void End();

private:
    struct Context {
        void* value;
        ContextRundown rundown;
        unsigned holders = 0;
        bool closing = false;
    };

    using Due = std::vector<Context>;
    // With the lock held: the context is forgotten and its rundown is due.
    void Forget(std::map<std::uint64_t, Context>::iterator context, Due& due);
    // Without the lock: the rundowns run on the calling thread.
    static void RunDown(const Due& due);

    const int socket_;
    const RpcCallerCredentials caller_;
    const std::u16string endpoint_;

    std::mutex mutex_;
    std::condition_variable contextsChanged_;
    std::map<std::uint64_t, Context> contexts_;
    std::uint64_t nextContextId_ = 1;
    bool ended_ = false;
};

}  // namespace veyra::platform::rpc
