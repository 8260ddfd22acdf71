#pragma once
// Caller admission: the interface security callback that lets only the
// allow-listed companion applications reach the control commands.

#include "platform/rpc/Rpc.h"

namespace Tavrel::Veyra::RpcServer {

// The RPC runtime calls it before every procedure of the interface, on the
// thread that serves the call; `context` is the call's client binding handle.
// RPC_S_OK (0) admits the call, ERROR_ACCESS_DENIED (5) refuses it: the caller
// could not be reached or identified, no host serves the call's endpoint, or
// the caller's name is on no entry of the host's allow-list. No other value.
RPC_STATUS RpcSecurityCallback(RPC_IF_HANDLE interfaceHandle, void* context);

// Nonzero when the current process's token is elevated; 0 when it is not or
// cannot be read.
BOOL IsProcessElevated();

}  // namespace Tavrel::Veyra::RpcServer
