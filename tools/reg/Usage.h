#pragma once
// The tool's usage, whole (Operation::Help) or for one command, in the manner
// of reg.exe's /? texts.

#include "tools/reg/CommandLine.h"

#include <string>

namespace veyra::reg {

std::string UsageOf(Operation operation);

}  // namespace veyra::reg
