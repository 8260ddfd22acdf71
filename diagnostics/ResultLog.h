#pragma once
// The records an interface method leaves about its result.
//
//   return VEYRA_REPORT_FAILURE(E_POINTER);  // prints the failure line, logs "HR=80004003"
//   VEYRA_LOG_EXIT(hr);                       // logs "hr:0" at debug on the way out
//
// Both records name the calling function and line.

#include "diagnostics/Log.h"
#include "platform/com/HResult.h"

namespace veyra {

// Prints "HR=%08x File: Mft0 Ln:  <line>" to standard output, flushed, and logs "HR=" and the
// value at warning as the record of `prettyFunction` at `line`; returns hr.
HRESULT ReportFailure(HRESULT hr, const char* prettyFunction, int line);

}  // namespace veyra

#define VEYRA_REPORT_FAILURE(hr) VEYRA_REPORT_FAILURE_FOR(VEYRA_THIS_FUNCTION, hr)

// The report of a helper that checks for the function calling it (see VEYRA_LOG_FOR).
#define VEYRA_REPORT_FAILURE_FOR(function, hr) \
    ::veyra::ReportFailure((hr), (function).prettyFunction, __LINE__)

#define VEYRA_LOG_EXIT(hr) \
    VEYRA_LOG(::veyra::Severity::Debug) << "hr:" << ::veyra::Hex(static_cast<HRESULT>(hr))
