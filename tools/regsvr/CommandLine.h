#pragma once
// The command line of veyra-regsvr, in the manner of the platform's
// registration tool:
//
//   veyra-regsvr [/u] [/s] [/i[:CMDLINE]] [/n] MODULE
//
// /u unregisters; /s prints nothing; /i calls DllInstall (with CMDLINE, or a
// null command line) after DllRegisterServer, or before DllUnregisterServer
// with /u; /n skips DllRegisterServer and DllUnregisterServer and needs /i.
// Flags may start with "/" or "-" and compare without regard to case; /?, -h
// and --help ask for the usage, --version for the version. MODULE
// is a Windows path in the prefix, or a host path to a file inside the prefix.

#include <optional>
#include <string>
#include <vector>

namespace veyra::regsvr {

struct CommandLine {
    bool unregister = false;
    bool silent = false;
    bool install = false;
    bool skipRegistration = false;
    std::optional<std::string> installCommandLine;
    std::string module;
};

struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;  // none for help, the version or an error
    bool help = false;                       // /?, -h or --help
    bool version = false;                    // --version
    std::string error;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace veyra::regsvr
