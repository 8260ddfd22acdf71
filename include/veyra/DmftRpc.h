#pragma once
// DmftRpc: the local RPC interface through which the maker's companion
// applications reach a running transform, as its clients build against it.
// A client binds to the endpoint, opens a context, executes commands in it
// and closes it; each command answers with a JSON text.

#include "platform/com/Guid.h"
#include "platform/com/WinTypes.h"
#include "platform/rpc/Rpc.h"

#include <cstddef>
#include <cstdint>

// The interface's identity: af1d6a6e-1efd-47bd-91c9-842acef05ff9, version 1.0.
inline constexpr GUID kDmftRpcInterfaceId{
    0xaf1d6a6e, 0x1efd, 0x47bd, {0x91, 0xc9, 0x84, 0x2a, 0xce, 0xf0, 0x5f, 0xf9}};
inline constexpr std::uint16_t kDmftRpcMajorVersion = 1;
inline constexpr std::uint16_t kDmftRpcMinorVersion = 0;

// The ncalrpc endpoint the transform serves.
inline constexpr char16_t kDmftRpcEndpoint[] = u"VeyraDMFTRpcEndpoint";

// The opaque handle of an open context.
using RpcContextHandle = void*;

// The capacity of RemoteOpen's reply buffer lies in this range.
inline constexpr std::int32_t kRemoteOpenMinBuffer = 0;
inline constexpr std::int32_t kRemoteOpenMaxBuffer = 2048;

// The commands of ExecuteCommand.
enum DmftCommand : std::int32_t {
    GetMaxResolution = 1001,
    GetSettings = 1002,
    SetSettings = 1003,
    GetDmftStatus = 1004,
};

// Memory of the interface's stubs: the reply of ExecuteCommand is allocated
// with MIDL_user_allocate and released with MIDL_user_free (the C allocator).
extern "C" {
void* MIDL_user_allocate(std::size_t size);
void MIDL_user_free(void* pointer);
}

namespace Tavrel::Veyra::RpcClient {

// The client's side of the procedures. Each returns the runtime's status:
// RPC_S_OK when the procedure ran, otherwise why the call did not reach it or
// did not come back (RPC_S_SERVER_UNAVAILABLE when nothing serves the endpoint,
// RPC_S_ACCESS_DENIED when the server refuses the caller, RPC_S_CALL_FAILED
// when it went away during the call, RPC_S_INVALID_BOUND for a buffer capacity
// outside 0 to 2048, RPC_X_SS_IN_NULL_CONTEXT for a null context handle, ...).

// Opens a context over a binding; pwszBuffer receives cchBuffer characters.
RPC_STATUS RemoteOpen(RPC_BINDING_HANDLE hBinding, const WCHAR* pwszClient, std::int32_t cchBuffer,
                      WCHAR* pwszBuffer, RpcContextHandle* pphContext);

// Closes a context and sets the handle to null.
RPC_STATUS RemoteClose(RpcContextHandle* pphContext);

// Runs a command: *status receives the procedure's own status, *pcchOut the
// reply's length in characters with its terminator and *ppwszOut the reply
// (null when there is none), which the caller releases with MIDL_user_free.
RPC_STATUS ExecuteCommand(RpcContextHandle phContext, const WCHAR* pwszClient, std::int32_t cmd,
                          const WCHAR* msg, std::int32_t* pcchOut, WCHAR** ppwszOut,
                          std::int64_t llValue, std::int32_t* status);

}  // namespace Tavrel::Veyra::RpcClient
