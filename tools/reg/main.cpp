// veyra-reg: the platform prefix's registry tool, in the manner of reg.exe.

#include "tools/reg/CommandLine.h"
#include "tools/reg/Commands.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

// Runs one registry command from start to finish: the arguments after the program name are parsed,
// then the command runs against the standard streams and its result becomes the exit code.
int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        std::string error;
        const auto command = veyra::reg::ParseCommandLine(arguments, error);
        if (!command) {
            std::cerr << "ERROR: " << error << "\nType \"veyra-reg /?\" for usage.\n";
            return veyra::reg::kExitBadArguments;
        }
        // The handler below also covers parsing, so an exception from either step ends as a
        // printed error and kExitFailure.
        return veyra::reg::RunCommand(*command, std::cout, std::cerr);
    } catch (const std::exception& failure) {
        std::cerr << "ERROR: " << failure.what() << '\n';
        return veyra::reg::kExitFailure;
    }
}
