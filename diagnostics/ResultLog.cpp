#include "diagnostics/ResultLog.h"

#include <cstdio>

namespace veyra {

namespace {
// Every interface method that reports this way belongs to the transform, whose source file
// the line has always named.
constexpr const char* kReportingFile = "Mft0";
}  // namespace

HRESULT ReportFailure(HRESULT hr, const char* prettyFunction, int line)
{
    std::printf("HR=%08x File: %s Ln:  %d\n", static_cast<unsigned>(hr), kReportingFile, line);
    std::fflush(stdout);
    if (LogAdmits(Severity::Warning)) {
        LogRecord(Severity::Warning, prettyFunction, line) << "HR=" << Hex(hr);
    }
    return hr;
}

}  // namespace veyra
