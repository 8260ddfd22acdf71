// Starting and stopping the process's control server on a host's endpoint.

#include "diagnostics/Log.h"
#include "platform/com/HResult.h"
#include "platform/com/Thread.h"
#include "rpc/DmftRpcServer.h"
#include "rpc/RpcSecurityCallback.h"
#include "rpc/RpcServerHost.h"

#include <mutex>

using veyra::Severity;

namespace Tavrel::Veyra::RpcServer {
namespace {

// With the pause below, 100 tries at 100 ms each give the binding about 10 seconds, plus the time
// of the calls themselves.
constexpr int kBindAttempts = 100;
constexpr DWORD kBindRetryMs = 100;
constexpr unsigned int kEndpointMaxCalls = 10;
// AUTOLISTEN lets the interface take calls as soon as it is registered; ALLOW_LOCAL_ONLY refuses
// calls from other machines.
constexpr unsigned int kInterfaceFlags = RPC_IF_AUTOLISTEN | RPC_IF_ALLOW_LOCAL_ONLY;

}  // namespace

// Serialises the set-up part of Start with Stop.
std::mutex RpcServerMutex;

RPC_STATUS RpcServerHost::Start()
{
    // A host without its data has no endpoint to serve.
    if (data == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    const std::u16string endpoint = data->endpoint;
    {
        const std::lock_guard lock(RpcServerMutex);
        if (const DWORD result = InitializeRpcSecurityDescriptor(&data->securityDescriptor);
            result != ERROR_SUCCESS) {
            VEYRA_LOG(Severity::Error)
                << "InitializeRpcSecurityDescriptor status:" << static_cast<std::int32_t>(result);
        }
        RPC_STATUS status = RPC_S_OK;
        for (int attempt = 1; attempt <= kBindAttempts; ++attempt) {
            status = RpcServerUseProtseqEpW(const_cast<RPC_WSTR>(u"ncalrpc"), kEndpointMaxCalls,
                                            const_cast<RPC_WSTR>(endpoint.c_str()),
                                            &data->securityDescriptor);
            if (status == RPC_S_OK) {
                break;
            }
            VEYRA_LOG(Severity::Error) << "RpcServerUseProtseqEp status:" << status;
            Sleep(kBindRetryMs);
        }
        if (status != RPC_S_OK) {
            VEYRA_LOG(Severity::Error) << "RpcServerUseProtseqEp status:" << status;
        }
        status = RpcServerRegisterIf3(DmftRpc_v1_0_s_ifspec, nullptr, nullptr, kInterfaceFlags,
                                      RPC_C_LISTEN_MAX_CALLS_DEFAULT, 0, RpcSecurityCallback,
                                      &data->securityDescriptor);
        if (status != RPC_S_OK) {
            VEYRA_LOG(Severity::Error) << "RpcServerRegisterIf3 status:" << status;
        }
    }
    // The lock is released by now: Stop takes the same mutex, so holding it through the wait would
    // keep Stop from ending that wait. The last argument, 1, makes RpcServerListen return at once,
    // which leaves the blocking to RpcMgmtWaitServerListen and lets listening be set in between.
    RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, 1);
    listening = 1;
    const RPC_STATUS status = RpcMgmtWaitServerListen();
    listening = 0;
    return status;
}

RPC_STATUS RpcServerHost::Stop()
{
    if (listening == 0) {
        VEYRA_LOG(Severity::Info) << "rpc server already stopped";
        return RPC_S_OK;
    }
    RPC_STATUS status = RPC_S_OK;
    {
        const std::lock_guard lock(RpcServerMutex);
        // A null binding means this process's own server. The request ends the wait in Start once
        // calls in progress are done. The interface is then unregistered without waiting for such
        // calls, because the last argument is 0.
        RpcMgmtStopServerListening(nullptr);
        status = RpcServerUnregisterIf(DmftRpc_v1_0_s_ifspec, nullptr, 0);
        listening = 0;
    }
    VEYRA_LOG(Severity::Info) << "stop rpc server";
    return status;
}

}  // namespace Tavrel::Veyra::RpcServer
