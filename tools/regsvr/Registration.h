#pragma once
// What veyra-regsvr does with a module: loads it and calls its registration
// exports in the order the command line asks for.

#include "tools/regsvr/CommandLine.h"

#include <string>

namespace veyra::regsvr {

// The exit codes of the platform's registration tool.
enum ExitCode {
    kSucceeded = 0,
    kBadArguments = 1,
    kComFailed = 2,
    kLoadFailed = 3,
    kEntryPointMissing = 4,
    kCallFailed = 5,
};

struct Outcome {
    ExitCode exitCode = kSucceeded;
    // What was done, or what failed with its HRESULT in hexadecimal.
    std::string message;
};

Outcome Register(const CommandLine& commandLine);

}  // namespace veyra::regsvr
