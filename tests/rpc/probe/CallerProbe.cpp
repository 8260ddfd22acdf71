// A caller whose identity the tests check: "caller-probe ENDPOINT" makes one
// call of the runtime tests' probe interface over ncalrpc:ENDPOINT in the
// prefix and prints "status N" with the call's status.

#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"
#include "tests/platform/rpc/ProbeInterface.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: caller-probe ENDPOINT\n");
        return 2;
    }
    RPC_BINDING_HANDLE binding = probe::Bind(veyra::platform::Utf8ToUtf16(argv[1]));
    std::u16string echoed;
    const RPC_STATUS status =
        binding == nullptr ? RPC_S_INVALID_BINDING : probe::Echo(binding, u"who am I", echoed);
    probe::Unbind(binding);
    std::printf("status %d\n", static_cast<int>(status));
    return 0;
}
