// veyra-run: runs a staged package's program in its application sandbox, as
// the desktop's launcher does, so that it carries the package's identity.
//
//   veyra-run PACKAGE_FAMILY_NAME [ARGUMENT...]

#include "platform/prefix/Prefix.h"
#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"
#include "tools/run/Sandbox.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Replaces itself with bubblewrap running a staged package's program. The family name selects the
// package, its metadata goes into an open descriptor, and the sandbox command line refers to that
// descriptor by number. On success the process image is replaced, so the code after execv runs
// only on failure.
int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc < 2 ? stderr : stdout,
                     "usage: veyra-run PACKAGE_FAMILY_NAME [ARGUMENT...]\n"
                     "Runs the staged package's program in its sandbox.\n");
        return argc < 2 ? 2 : 0;
    }
    const std::string family = argv[1];
    const auto package =
        veyra::platform::appmodel::LatestStagedPackage(veyra::platform::Utf8ToUtf16(family));
    // A package without a command has no program to start, so it is reported like one that is not
    // installed.
    if (!package || package->command.empty()) {
        std::fprintf(stderr, "veyra-run: no package of the family %s is installed in %s\n",
                     family.c_str(), veyra::platform::PrefixFolder().c_str());
        return 1;
    }
    // The descriptor is deliberately left open here: bubblewrap inherits it across execv and reads
    // the metadata from it.
    const int metadata = veyra::run::MetadataDescriptor(veyra::run::SandboxMetadata(*package));
    if (metadata < 0) {
        std::fprintf(stderr, "veyra-run: cannot prepare the sandbox: %s\n", std::strerror(errno));
        return 1;
    }
    const std::vector<std::string> command =
        veyra::run::SandboxCommand(*package, veyra::platform::PrefixFolder(), metadata,
                                   std::vector<std::string>(argv + 2, argv + argc));
    // The pointers refer into the strings of command, which must stay unchanged until execv. The
    // const_cast only fits execv's signature, and the closing null pointer marks the end of the
    // list.
    std::vector<char*> pointers;
    for (const std::string& argument : command) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    execv(veyra::run::kBubblewrap, pointers.data());
    std::fprintf(stderr, "veyra-run: cannot start %s: %s\n", veyra::run::kBubblewrap,
                 std::strerror(errno));
    return 1;
}
