// A control client that opens a context and then waits, never closing it:
//   dmft_client_probe
// It says "ready" on standard output once the context is open.

#include "veyra/DmftRpc.h"

#include <unistd.h>

#include <cstdio>

int main()
{
    RPC_WSTR text = nullptr;
    RPC_BINDING_HANDLE binding = nullptr;
    if (RpcStringBindingComposeW(nullptr, const_cast<RPC_WSTR>(u"ncalrpc"), nullptr,
                                 const_cast<RPC_WSTR>(kDmftRpcEndpoint), nullptr,
                                 &text) != RPC_S_OK ||
        RpcBindingFromStringBindingW(text, &binding) != RPC_S_OK) {
        return 1;
    }
    WCHAR buffer[8];
    RpcContextHandle context = nullptr;
    const RPC_STATUS status =
        Tavrel::Veyra::RpcClient::RemoteOpen(binding, u"probe", 8, buffer, &context);
    if (status != RPC_S_OK) {
        std::printf("status %d\n", status);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}
