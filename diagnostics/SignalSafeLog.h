#pragma once
// A log record written from a signal handler (the crash-dump filter), where
// the heap and every lock the interrupted code may hold are off limits. The
// record is formatted as the record format does it, into a fixed buffer, and
// handed to the sinks that can take a record there: the log file's appender.
// Other sinks miss it.

#include "veyra/LogSeverity.h"

#include <string_view>

namespace veyra {

// Keeps the local time's offset from UTC, which the handler cannot look up
// safely; a record from a handler shows the local time by the offset kept.
void PrepareSignalSafeLog();

// A record of the process logger, when it exists and admits severity. The
// message is text followed by detail; function is the qualified name the
// record shows.
void LogFromSignalHandler(Severity severity, const char* function, int line, std::string_view text,
                          std::string_view detail);

}  // namespace veyra
