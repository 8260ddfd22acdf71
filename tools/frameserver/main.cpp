// veyra-frameserver: stands where the camera frame server would, driving the
// registered Veyra transform with a synthetic camera.

#include "tools/common/Conventions.h"
#include "tools/frameserver/FrameServer.h"
#include "tools/frameserver/Options.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    using namespace veyra::frameserver;
    // A reader that goes away (a player closed on the far end of --output -)
    // makes the next write fail with a message, instead of ending the program
    // without its summary.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        const ParsedOptions parsed = ParseOptions(arguments);
        if (parsed.help) {
            std::fputs(Usage().c_str(), stdout);
            return kExitSuccess;
        }
        if (parsed.version) {
            std::fputs(veyra::tools::VersionText("veyra-frameserver").c_str(), stdout);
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
