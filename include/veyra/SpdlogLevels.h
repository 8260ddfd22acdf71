#pragma once
// The log's severities as spdlog's levels and back: a plug-in sets its logger to the level
// of the severity it is handed. A value outside the six severities travels as level "off",
// which a logger that admits everything still passes on; it shows as "NONE" in the record
// line.

#include "veyra/LogSeverity.h"

#include <spdlog/common.h>

namespace veyra {

constexpr spdlog::level::level_enum ToSpdlogLevel(Severity severity)
{
    switch (severity) {
        case Severity::Fatal:
            return spdlog::level::critical;
        case Severity::Error:
            return spdlog::level::err;
        case Severity::Warning:
            return spdlog::level::warn;
        case Severity::Info:
            return spdlog::level::info;
        case Severity::Debug:
            return spdlog::level::debug;
        case Severity::Verbose:
            return spdlog::level::trace;
    }
    return spdlog::level::off;
}

// Level "off" gives severity 0, which has no name of its own.
constexpr Severity SeverityFromLevel(spdlog::level::level_enum level)
{
    switch (level) {
        case spdlog::level::critical:
            return Severity::Fatal;
        case spdlog::level::err:
            return Severity::Error;
        case spdlog::level::warn:
            return Severity::Warning;
        case spdlog::level::info:
            return Severity::Info;
        case spdlog::level::debug:
            return Severity::Debug;
        case spdlog::level::trace:
            return Severity::Verbose;
        default:
            return Severity{0};
    }
}

}  // namespace veyra
