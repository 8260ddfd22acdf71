#pragma once
// RpcServerHost: one local RPC endpoint of the control interface, its access
// list and the callbacks through which the interface's procedures reach the
// host's owner. The library knows nothing of commands.

#include "platform/rpc/Rpc.h"
#include "platform/security/Acl.h"
#include "platform/security/SecurityDescriptor.h"
#include "platform/security/Sid.h"
#include "veyra/DmftRpc.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tavrel::Veyra::RpcServer {

using OpenCallback = std::int32_t (*)(RPC_BINDING_HANDLE* hBinding, std::u16string* client,
                                      std::int32_t* cchBuffer, std::u16string* reply,
                                      RpcContextHandle* pphContext);
using CloseCallback = void (*)(RpcContextHandle* pphContext);
using ExecuteCallback = std::int32_t (*)(RpcContextHandle phContext, std::u16string* client,
                                         std::uint32_t cmd, std::u16string* msg,
                                         std::int32_t* pcchOut, std::u16string* reply,
                                         std::int64_t* llValue);

// The host's private data.
struct RpcDataManager {
    std::u16string endpoint;
    std::vector<std::u16string> allowedAppContainerNames;
    // From SetEntriesInAclW, released with LocalFree.
    PACL acl = nullptr;
    // From AllocateAndInitializeSid, released with FreeSid.
    PSID everyoneSid = nullptr;
    // The app-container SIDs the entries point to belong to the host.
    std::vector<EXPLICIT_ACCESS_W> explicitAccess;
    SECURITY_DESCRIPTOR securityDescriptor{};
};

class RpcServerHost {
public:
    // An empty endpoint or allow-list is refused: the host then has no data.
    RpcServerHost(const std::u16string& endpoint,
                  const std::vector<std::u16string>& allowedAppContainerNames);
    ~RpcServerHost();
    RpcServerHost(const RpcServerHost&) = delete;
    RpcServerHost& operator=(const RpcServerHost&) = delete;

    // Secures and binds the endpoint, registers the interface with the caller
    // admission, and blocks while the process's RPC server listens. Returns
    // the status of the wait.
    RPC_STATUS Start();
    // Stops listening and unregisters the interface when Start waits; else 0.
    RPC_STATUS Stop();

    // Fills the descriptor from an Everyone entry and one entry per allowed
    // app container; 0 or a Windows error code.
    DWORD InitializeRpcSecurityDescriptor(SECURITY_DESCRIPTOR* securityDescriptor);

    // A copy of the allow-list; empty for a host without data.
    std::vector<std::u16string> GetAllowedAppContainerNames() const;

    // The endpoint a call arrived on. A null handle behind `binding` is first
    // filled with the current call's server binding handle, which the caller
    // then frees with RpcBindingFree. Empty when it cannot be had.
    static std::u16string HandleToEndPoint(RPC_BINDING_HANDLE* binding);

    std::atomic<OpenCallback> openCallback{nullptr};
    std::atomic<CloseCallback> closeCallback{nullptr};
    std::atomic<ExecuteCallback> executeCallback{nullptr};
    std::unique_ptr<RpcDataManager> data;
    std::atomic<std::int32_t> listening{0};
};

// The process-wide registry of hosts by endpoint. Its owner creates and
// forgets hosts; calls look them up. A lookup shares ownership of the host it
// finds, so that DestoryRpcServer never deletes a host under a call that uses
// it: the host then ends with the last call.

// The registered host of the endpoint, or a new one registered under it (the
// allow-list of a host that exists is kept). Valid until DestoryRpcServer.
RpcServerHost* CreateOrGetRpcServer(const std::u16string& endpoint,
                                    const std::vector<std::u16string>& allowedAppContainerNames);

// Forgets every host, in the order of their endpoints.
void DestoryRpcServer();

// The host registered for the endpoint, or null. Never inserts.
std::shared_ptr<RpcServerHost> GetRpcServerHost(const std::u16string& endpoint);

}  // namespace Tavrel::Veyra::RpcServer
