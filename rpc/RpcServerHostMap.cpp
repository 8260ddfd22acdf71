// The registry of hosts by endpoint.

#include "diagnostics/Log.h"
#include "rpc/RpcServerHost.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

using veyra::Severity;

namespace Tavrel::Veyra::RpcServer {
namespace {

using HostMap = std::map<std::u16string, std::shared_ptr<RpcServerHost>>;

// Every call looks its host up, shared; the owner changes the map alone.
struct Registry {
    std::shared_mutex mutex;
    HostMap hosts;
};

// Never destroyed: runtime threads may look a host up until the process ends.
Registry& RpcServerHostMap()
{
    static Registry* const registry = new Registry;
    return *registry;
}

}  // namespace

RpcServerHost* CreateOrGetRpcServer(const std::u16string& endpoint,
                                    const std::vector<std::u16string>& allowedAppContainerNames)
{
    Registry& registry = RpcServerHostMap();
    const std::unique_lock lock(registry.mutex);
    if (const auto found = registry.hosts.find(endpoint); found != registry.hosts.end()) {
        VEYRA_LOG(Severity::Info) << "Get a exist RpcServerHost, endpoint:" << endpoint;
        return found->second.get();
    }
    std::shared_ptr<RpcServerHost> host(new RpcServerHost(endpoint, allowedAppContainerNames));
    registry.hosts.emplace(endpoint, host);
    VEYRA_LOG(Severity::Info) << "Create a new RpcServerHost, endpoint:" << endpoint;
    return host.get();
}

void DestoryRpcServer()
{
    Registry& registry = RpcServerHostMap();
    HostMap forgotten;
    {
        const std::unique_lock lock(registry.mutex);
        forgotten.swap(registry.hosts);
    }
    // Outside the lock: a host's end may run its destructor here.
    for (auto& [endpoint, host] : forgotten) {
        VEYRA_LOG(Severity::Info) << "Destory RpcServerHost, endpoint:" << endpoint;
        host.reset();
    }
}

std::shared_ptr<RpcServerHost> GetRpcServerHost(const std::u16string& endpoint)
{
    Registry& registry = RpcServerHostMap();
    const std::shared_lock lock(registry.mutex);
    const auto found = registry.hosts.find(endpoint);
    return found == registry.hosts.end() ? nullptr : found->second;
}

}  // namespace Tavrel::Veyra::RpcServer
