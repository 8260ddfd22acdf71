/*
 * Converts wide text to UTF-8 for a standard stream; identification reports take the same path to
 * standard error before the log is asked, so the console line appears whatever level the log
 * admits.
 */
#include "rpc/ConsoleLines.h"

#include "diagnostics/Log.h"
#include "diagnostics/TextConversion.h"

#include <string>

namespace Tavrel::Veyra::RpcServer {

void WriteConsole(std::FILE* stream, std::u16string_view text)
{
    const std::string narrow = WideToUtf8(std::u16string(text));
    std::fwrite(narrow.data(), 1, narrow.size(), stream);
    std::fflush(stream);
}

void ReportIdentification(std::u16string_view text, const char* prettyFunction, int line)
{
    WriteConsole(stderr, std::u16string(text) + u"\n");
    if (veyra::LogAdmits(veyra::Severity::Error)) {
        veyra::LogRecord(veyra::Severity::Error, prettyFunction, line) << text;
    }
}

}  // namespace Tavrel::Veyra::RpcServer
