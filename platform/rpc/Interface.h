#pragma once
// What an interface's hand-written stubs give the runtime: its identity and,
// on the server side, one stub per procedure. An RPC_IF_HANDLE points at an
// InterfaceSpec.

#include "platform/rpc/Message.h"
#include "platform/rpc/RpcStatus.h"

#include <cstdint>

namespace veyra::platform::rpc {

class ServerCall;
class WireReader;
class WireWriter;

// Decodes the request's parameters, refuses what the interface does not
// allow, runs the procedure and encodes its results. A status other than
// RPC_S_OK fails the call: the client gets that status and no results.
using ServerStub = RPC_STATUS (*)(ServerCall& call, WireReader& request, WireWriter& reply);

struct InterfaceSpec {
    InterfaceId id;
    // Indexed by procedure number; null in a client's copy of the interface.
    const ServerStub* procedures;
    std::uint16_t procedureCount;
};

}  // namespace veyra::platform::rpc
