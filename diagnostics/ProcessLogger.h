#pragma once
// Creating the one process-wide logger that VEYRA_LOG statements write to.

#include "diagnostics/Log.h"

#include <vector>

#include <spdlog/common.h>

namespace veyra {

// Creates the process logger with these sinks, each given the record format, admitting
// records up to maxSeverity. Only the first call creates it, also under concurrent calls;
// while a logger exists a call changes nothing and returns false.
bool InstallLogger(std::vector<spdlog::sink_ptr> sinks, Severity maxSeverity);

// Removes the process logger, so that a test can start from none. The system itself keeps
// its logger until the process ends. No other thread may be logging meanwhile.
void UninstallLogger();

}  // namespace veyra
