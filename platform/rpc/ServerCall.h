#pragma once
// A call as a server stub sees it: the call's binding handle and the context
// handles that the call names or hands out.
//
// Context handles belong to the client's connection. Calls on one context may
// run at once (contexts are not serialised), but a call that may close its
// context waits until the other calls holding it have ended, and calls that
// arrive meanwhile wait for it. The rundown of a context whose connection
// ended runs once no call holds it any more.

#include "platform/rpc/Rpc.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace veyra::platform::rpc {

class Connection;
struct CallState;

using ContextRundown = void (*)(void* context);

enum class ContextUse {
    // [in]: the procedure reads the context.
    Read,
    // [in, out]: the procedure may close the context (leave it null).
    MayClose,
};

class ServerCall {
public:
    ServerCall(std::shared_ptr<Connection> connection, CallState& state);
    ~ServerCall();
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

    // The call's client binding handle, for a procedure's explicit handle parameter.
    RPC_BINDING_HANDLE Binding() const;

    // The value of the context that the client named by `id` on this
    // connection, held until the call ends. RPC_X_SS_IN_NULL_CONTEXT for id 0,
    // RPC_X_SS_CONTEXT_MISMATCH for one that is not open on this connection.
    RPC_STATUS UseContext(std::uint64_t id, ContextUse use, void*& value);

    // Records what the procedure left in an [out] context (id 0: a new one) or
    // a context used with ContextUse::MayClose, and returns the id the client
    // gets: 0 when the value is null, which closes the context without rundown.
    std::uint64_t StoreContext(std::uint64_t id, void* value, ContextRundown rundown);

private:
    std::shared_ptr<Connection> connection_;
    CallState& state_;
    std::vector<std::uint64_t> held_;
    std::uint64_t closing_ = 0;
};

}  // namespace veyra::platform::rpc
