#pragma once
// The remote control service's console output: wide text written to the
// process's standard streams as UTF-8, each piece flushed at once.

#include <cstdio>
#include <string_view>

namespace Tavrel::Veyra::RpcServer {

// One write, so that lines of concurrent calls never mix within a line.
void WriteConsole(std::FILE* stream, std::u16string_view text);

// Writes the text and a line end to standard error and logs it at error level
// as the record of `prettyFunction` at `line`: how identification reports.
void ReportIdentification(std::u16string_view text, const char* prettyFunction, int line);

}  // namespace Tavrel::Veyra::RpcServer

#define VEYRA_REPORT_IDENTIFICATION(text) \
    ::Tavrel::Veyra::RpcServer::ReportIdentification((text), __PRETTY_FUNCTION__, __LINE__)
