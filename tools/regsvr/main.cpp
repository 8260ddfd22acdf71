// veyra-regsvr: registers and unregisters in-process servers, as the
// platform's registration tool does.

#include "tools/common/Conventions.h"
#include "tools/regsvr/CommandLine.h"
#include "tools/regsvr/Registration.h"

#include <iostream>

// Parses the arguments, answers help and version requests itself, and otherwise hands the command
// line to Register, whose outcome supplies both the message and the exit code.
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const veyra::regsvr::ParsedCommandLine parsed = veyra::regsvr::ParseCommandLine(arguments);
    if (parsed.help) {
        std::cout << veyra::regsvr::kUsage;
        return veyra::regsvr::kSucceeded;
    }
    if (parsed.version) {
        std::cout << veyra::tools::VersionText("veyra-regsvr");
        return veyra::regsvr::kSucceeded;
    }
    // Help and the version also leave the command line unset, so this test is an error only after
    // both have been handled.
    if (!parsed.commandLine) {
        std::cerr << parsed.error << "\n\n" << veyra::regsvr::kUsage;
        return veyra::regsvr::kBadArguments;
    }
    const veyra::regsvr::Outcome outcome = veyra::regsvr::Register(*parsed.commandLine);
    // /s drops the failure message too, leaving the exit code as the sole report.
    if (!parsed.commandLine->silent) {
        (outcome.exitCode == veyra::regsvr::kSucceeded ? std::cout : std::cerr)
            << outcome.message << "\n";
    }
    return outcome.exitCode;
}
