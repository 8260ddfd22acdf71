/*
 * Turns the argument list into either a filled command line, a request for help or the version, or
 * an error text. One pass sorts each argument into module or flag and stops at the first error or
 * request, so an unknown flag before /? wins over it. Rules that involve several arguments are
 * checked after the loop, which lets flags and module come in any order.
 */
#include "tools/regsvr/CommandLine.h"

#include "tools/common/Conventions.h"

#include <cctype>

namespace veyra::regsvr {
namespace {

// Tells flags from modules by shape alone: "/u" and "/i:x" are flags, while "/home/me/a.dll" has
// 'o' as its third character and is a module.
bool IsFlag(const std::string& argument)
{
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) {
        return false;
    }
    // A host path such as /home/... is a module, not a flag.
    return argument.size() == 2 || argument[2] == ':';
}

ParsedCommandLine Failed(std::string error)
{
    ParsedCommandLine failed;
    failed.error = std::move(error);
    return failed;
}

}  // namespace

const char* const kUsage =
    "Usage: veyra-regsvr [/u] [/s] [/i[:CMDLINE]] [/n] MODULE\n"
    "  /u  unregister the module\n"
    "  /s  print nothing\n"
    "  /i  call DllInstall, with CMDLINE when given\n"
    "  /n  do not call DllRegisterServer or DllUnregisterServer (needs /i)\n"
    "  /?  this text (also -h, --help); --version the version\n"
    "MODULE is a Windows path in the prefix, or a host path to a file inside it;\n"
    "Windows paths are matched without regard to case.\n"
    "Exit codes: 0 done, 1 bad arguments, 2 COM failed, 3 the module did not load,\n"
    "4 an entry point is missing, 5 the call failed.\n";

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine commandLine;
    bool haveModule = false;
    for (const std::string& argument : arguments) {
        if (tools::AsksForHelp(argument) || tools::AsksForVersion(argument)) {
            ParsedCommandLine asked;
            asked.help = tools::AsksForHelp(argument);
            asked.version = !asked.help;
            return asked;
        }
        if (!IsFlag(argument)) {
            if (haveModule) {
                return Failed("Only one module can be given.");
            }
            commandLine.module = argument;
            haveModule = true;
            continue;
        }
        // tolower is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char first.
        const char flag = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
        if (flag == 'i') {
            commandLine.install = true;
            // IsFlag has made sure that a colon follows the letter, so the text starts at index 3.
            // "/i:" stores an empty string, which stays distinct from the unset value of a plain
            // "/i".
            if (argument.size() > 2) {
                commandLine.installCommandLine = argument.substr(3);
            }
        } else if (argument.size() > 2) {
            return Failed("Unrecognized flag: " + argument);
        } else if (flag == 'u') {
            commandLine.unregister = true;
        } else if (flag == 's') {
            commandLine.silent = true;
        } else if (flag == 'n') {
            commandLine.skipRegistration = true;
        } else {
            return Failed("Unrecognized flag: " + argument);
        }
    }
    if (!haveModule) {
        return Failed("No module name given.");
    }
    if (commandLine.skipRegistration && !commandLine.install) {
        return Failed("To use the /n flag, the /i flag must be given too.");
    }
    ParsedCommandLine parsed;
    parsed.commandLine = commandLine;
    return parsed;
}

}  // namespace veyra::regsvr
