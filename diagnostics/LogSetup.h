#pragma once
// The pieces of the log set-up (CMft0::InitLogging): the process's appender
// of the log file and the process logger over it.

#include "diagnostics/RollingFileSink.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace veyra {

// "\Temp\Veyra-Lnd.txt" under the Windows folder, at most this size before it
// rolls, in this many files.
constexpr const char* kLogFileName = "\\Temp\\Veyra-Lnd.txt";
constexpr std::uint64_t kLogFileMaxSize = 5'242'880;
constexpr int kLogFileCount = 3;

// The appender of the log file, created by the first call (exactly once, also
// when several threads make the first call together) and kept until the
// process ends. Creating it opens no file.
const std::shared_ptr<RollingFileSink>& LogFileAppender();

// Creates the process logger with the appender as its one sink, admitting
// records up to debug. Only the first call creates it, also under concurrent
// calls; later ones change nothing.
void InstallFileLogger();

}  // namespace veyra

// Set at the end of the first set-up; never cleared.
extern std::atomic<int> LoggingInitialized;
