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

#define VEYRA_REPORT_FAILURE(hr) VEYRA_REPORT_FAILURE_AS(hr, __PRETTY_FUNCTION__)

// The report of code that checks on behalf of `prettyFunction` (a __PRETTY_FUNCTION__ text its
// caller passed on), as VEYRA_LOG_AS logs.
#define VEYRA_REPORT_FAILURE_AS(hr, prettyFunction) \
    ::veyra::ReportFailure((hr), (prettyFunction), __LINE__)

#define VEYRA_LOG_EXIT(hr) \
    VEYRA_LOG(::veyra::Severity::Debug) << "hr:" << ::veyra::Hex(static_cast<HRESULT>(hr))
