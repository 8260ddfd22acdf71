// The control server thread: the first transform of the process starts it,
// and it serves the transform's callbacks on the control endpoint until the
// process's RPC server stops listening.

#include "diagnostics/Log.h"
#include "transform/ControlAllowList.h"
#include "transform/ControlServer.h"
#include "transform/Mft0.h"

#include <exception>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using Tavrel::Veyra::RpcServer::RpcServerHost;
using veyra::Severity;

std::atomic<RpcServerHost*> LiveRpcServerHost{nullptr};

namespace {

// Held from the test of LiveRpcServerHost to its claim, and while it is
// cleared, so that one thread at most serves, however many transforms are
// constructed at once.
std::mutex g_serverClaim;

}  // namespace

void CMft0::RpcWorkerThread()
{
    RpcServerHost* host = nullptr;
    try {
        {
            const std::lock_guard claim(g_serverClaim);
            if (LiveRpcServerHost.load() != nullptr) {
                VEYRA_LOG(Severity::Error) << "rpc server need to create again";
                return;
            }
            const std::u16string endpoint = kDmftRpcEndpoint;
            const std::vector<std::u16string> allowed(std::begin(kControlAllowList),
                                                      std::end(kControlAllowList));
            host = Tavrel::Veyra::RpcServer::CreateOrGetRpcServer(endpoint, allowed);
            LiveRpcServerHost = host;
        }
        host->openCallback = &CMft0::RPC_D_RemoteOpen;
        host->executeCallback = &CMft0::RPC_D_ExecuteCommand;
        host->closeCallback = &CMft0::RPC_D_RemoteClose;
        VEYRA_LOG(Severity::Info) << "start rpc "
                                  << ", EndPoint:" << kDmftRpcEndpoint;

        const RPC_STATUS status = host->Start();
        if (status != RPC_S_OK) {
            host->Stop();
            VEYRA_LOG(Severity::Error) << "start rpc server failed, status:" << status;
        }
        {
            const std::lock_guard claim(g_serverClaim);
            Tavrel::Veyra::RpcServer::DestoryRpcServer();
            LiveRpcServerHost = nullptr;
        }
        VEYRA_LOG(Severity::Info) << "rpc server exited, status:" << status;
    } catch (const std::exception& error) {
        // The thread ends here, never the process; a later transform starts
        // the server again.
        VEYRA_LOG(Severity::Error) << "rpc server thread failed:" << error.what();
        const std::lock_guard claim(g_serverClaim);
        if (host != nullptr && LiveRpcServerHost.load() == host) {
            Tavrel::Veyra::RpcServer::DestoryRpcServer();
            LiveRpcServerHost = nullptr;
        }
    }
}

void CMft0::StopRpcServer()
{
    std::shared_ptr<RpcServerHost> host;
    {
        const std::lock_guard claim(g_serverClaim);
        if (LiveRpcServerHost.load() != nullptr) {
            host = Tavrel::Veyra::RpcServer::GetRpcServerHost(kDmftRpcEndpoint);
        }
    }
    if (host != nullptr) {
        host->Stop();
    }
}
