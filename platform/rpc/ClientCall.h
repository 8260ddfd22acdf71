#pragma once
// A call as a client stub makes it: a request sent over a binding or within a
// context handle, and its reply awaited. Several threads may call over one
// binding at once; their replies are matched by call id. A server that is not
// there gives RPC_S_SERVER_UNAVAILABLE, a request that could not be sent
// RPC_S_CALL_FAILED_DNE, and a server that goes away before it replies
// RPC_S_CALL_FAILED.

#include "platform/rpc/Interface.h"
#include "platform/rpc/Rpc.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace veyra::platform::rpc {

class ClientConnection;

struct ClientReply {
    // The results, without the header.
    std::vector<std::uint8_t> payload;
    // The connection the call went over, for the context handles it returns.
    std::shared_ptr<ClientConnection> connection;
};

// Over a client binding (connecting it at its first call, and again after its
// connection was lost).
RPC_STATUS CallOverBinding(RPC_BINDING_HANDLE binding, const InterfaceSpec& spec,
                           std::uint16_t procedure, const std::vector<std::uint8_t>& parameters,
                           ClientReply& reply);

// Over the connection of a client context handle. RPC_X_SS_IN_NULL_CONTEXT for
// a null handle, RPC_X_SS_CONTEXT_MISMATCH for one that is not a context handle.
RPC_STATUS CallInContext(void* context, const InterfaceSpec& spec, std::uint16_t procedure,
                         const std::vector<std::uint8_t>& parameters, ClientReply& reply);

// The id a client context handle carries on the wire; 0 for null or a handle
// that is not one.
std::uint64_t ClientContextId(void* context);

// Sets a client context handle from the id a reply carried: a new handle for a
// new id on `connection`, the same handle for the same id, null (freeing the
// handle) for 0.
RPC_STATUS UpdateClientContext(void*& context, std::uint64_t id,
                               const std::shared_ptr<ClientConnection>& connection);

}  // namespace veyra::platform::rpc
