// veyra-frameserver: stands where the camera frame server would, driving the
// registered Veyra transform with a synthetic camera.

#include "tools/frameserver/FrameServer.h"
#include "tools/frameserver/Options.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    using namespace veyra::frameserver;
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        const ParsedOptions parsed = ParseOptions(arguments);
        if (parsed.help) {
            std::fputs(Usage().c_str(), stdout);
            return kExitSuccess;
        }
        if (!parsed.options) {
            std::fprintf(stderr, "veyra-frameserver: %s\nTry \"veyra-frameserver --help\".\n",
                         parsed.error.c_str());
            return kExitBadOptions;
        }
        return RunFrameServer(*parsed.options);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "veyra-frameserver: %s\n", failure.what());
        return kExitFailure;
    }
}
