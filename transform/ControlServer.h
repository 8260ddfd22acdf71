#pragma once
// The control server that the transform starts: the host its thread runs.

#include "rpc/RpcServerHost.h"

#include <atomic>

// The host that the control server thread runs; null while there is none.
// Only that thread writes it, and only while it holds the claim of the server.
extern std::atomic<Tavrel::Veyra::RpcServer::RpcServerHost*> LiveRpcServerHost;
