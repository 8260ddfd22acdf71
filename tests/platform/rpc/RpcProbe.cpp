// A process on the other end of the runtime tests:
//   rpc_probe serve ENDPOINT        serves the probe interface and waits
//   rpc_probe open ENDPOINT VALUE   opens a context and waits, never closing it
//   rpc_probe read ENDPOINT VALUE   opens a context and reads it with a pause of 2 s
//   rpc_probe hold ENDPOINT         makes a call that the server holds
// Each says "ready" on standard output once it got there.

#include "tests/platform/rpc/ProbeInterface.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::u16string Wide(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int Ready()
{
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    const std::string mode = argv[1];
    const std::u16string endpoint = Wide(argv[2]);
    if (mode == "serve") {
        const RPC_STATUS status = probe::Serve(endpoint);
        if (status != RPC_S_OK) {
            std::printf("status %d\n", status);
            return 1;
        }
        return Ready();
    }
    RPC_BINDING_HANDLE binding = probe::Bind(endpoint);
    if (mode == "open" && argc == 4) {
        void* context = nullptr;
        if (probe::OpenContext(binding, std::stoi(argv[3]), context) != RPC_S_OK) {
            return 1;
        }
        return Ready();
    }
    if (mode == "read" && argc == 4) {
        void* context = nullptr;
        if (probe::OpenContext(binding, std::stoi(argv[3]), context) != RPC_S_OK) {
            return 1;
        }
        std::puts("ready");
        std::fflush(stdout);
        std::int32_t value = 0;
        std::printf("status %d\n", probe::ReadContext(context, 2000, value));
        return 0;
    }
    if (mode == "hold") {
        std::puts("ready");
        std::fflush(stdout);
        std::uint32_t seen = 0;
        std::printf("status %d\n", probe::Hold(binding, 1000000, seen));
        return 0;
    }
    return 2;
}
