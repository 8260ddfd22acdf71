#pragma once
// The severities of the system's log, which the log set-up also passes to every plug-in.

namespace veyra {

enum class Severity { Fatal = 1, Error = 2, Warning = 3, Info = 4, Debug = 5, Verbose = 6 };

}  // namespace veyra
