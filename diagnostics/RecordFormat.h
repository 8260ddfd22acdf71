#pragma once
// The log record line: local date and time with milliseconds, the severity text padded to
// five characters, "[thread id] ", "[function@line] " and the message, then LF. Sinks that
// need another line end convert it themselves.

#include <memory>

#include <spdlog/formatter.h>

namespace veyra {

std::unique_ptr<spdlog::formatter> MakeRecordFormatter();

}  // namespace veyra
