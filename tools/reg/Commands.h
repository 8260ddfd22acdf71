#pragma once
// The four operations of the tool.

#include "tools/reg/CommandLine.h"

#include <ostream>

namespace veyra::reg {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;       // a missing key or value, a refusal, a registry failure
constexpr int kExitBadArguments = 2;  // the command line cannot be run

// Runs the command, printing results to out and errors ("ERROR: ...") to err;
// returns the exit code.
int RunCommand(const Command& command, std::ostream& out, std::ostream& err);

}  // namespace veyra::reg
