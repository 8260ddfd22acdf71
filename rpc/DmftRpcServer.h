#pragma once
// The server's side of DmftRpc: the interface as the runtime registers it,
// the procedures behind it and the record behind each context.

#include "platform/rpc/Rpc.h"
#include "veyra/DmftRpc.h"

#include <cstdint>
#include <string>

// The interface description that RpcServerRegisterIf3 takes.
extern const RPC_IF_HANDLE DmftRpc_v1_0_s_ifspec;

namespace Tavrel::Veyra::RpcServer {

// What a context handle stands for. The handle's value is a cell from the C
// allocator that holds the record's address.
struct RpcClientContext {
    std::u16string client;
    // The endpoint the context was opened on, empty when the binding gave none.
    std::u16string endpoint;
};

}  // namespace Tavrel::Veyra::RpcServer

// The procedures, as the runtime calls them once the caller is admitted and
// the parameters have passed the interface's checks.
void RemoteOpen(handle_t hBinding, const WCHAR* pwszClient, std::int32_t cchBuffer,
                WCHAR* pwszBuffer, RpcContextHandle* pphContext);
void RemoteClose(RpcContextHandle* pphContext);
std::int32_t ExecuteCommand(RpcContextHandle phContext, const WCHAR* pwszClient, std::int32_t cmd,
                            const WCHAR* msg, std::int32_t* pcchOut, WCHAR** ppwszOut,
                            std::int64_t llValue);
// For a context whose client went away without closing it.
void RpcContextHandle_rundown(RpcContextHandle phContext);

// ExecuteCommand's status when no host serves the context's endpoint.
inline constexpr std::int32_t kNoHostForEndpoint = 0x60000001;
