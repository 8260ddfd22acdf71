// A caller of the probe interface: "caller-probe ENDPOINT" makes one call over
// ncalrpc:ENDPOINT in the prefix and prints "status N" with the call's status.

#include "platform/rpc/ClientCall.h"
#include "platform/rpc/Rpc.h"
#include "platform/text/StringConversion.h"
#include "tests/rpc/ProbeInterface.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: caller-probe ENDPOINT\n");
        return 2;
    }
    std::u16string protocol = u"ncalrpc";
    std::u16string endpoint = veyra::platform::WideFromUtf8(argv[1]);
    RPC_WSTR text = nullptr;
    RPC_BINDING_HANDLE binding = nullptr;
    RPC_STATUS status = RpcStringBindingComposeW(nullptr, protocol.data(), nullptr, endpoint.data(),
                                                 nullptr, &text);
    if (status == RPC_S_OK) {
        status = RpcBindingFromStringBindingW(text, &binding);
        RpcStringFreeW(&text);
    }
    if (status == RPC_S_OK) {
        veyra::platform::rpc::ClientReply reply;
        status = veyra::platform::rpc::CallOverBinding(binding, veyra::test::kProbeInterface, 0, {},
                                                       reply);
        RpcBindingFree(&binding);
    }
    std::printf("status %d\n", static_cast<int>(status));
    return 0;
}
