/*
 * Builds one log message from streamed pieces and hands it to spdlog when the record is destroyed.
 * Each operator appends its piece to message_ as UTF-8 or ASCII digits and returns the record, so
 * pieces chain in the order written. The destructor loads the installed logger afresh, shortens
 * the function name and makes the single log call.
 */
#include "diagnostics/Log.h"

#include "diagnostics/FunctionName.h"
#include "diagnostics/TextConversion.h"
#include "veyra/SpdlogLevels.h"

#include <charconv>
#include <cstdio>

#include <spdlog/logger.h>

namespace veyra {

namespace {
constexpr std::string_view kNullText = "(null)";
}

const char* SeverityText(Severity severity)
{
    switch (severity) {
        case Severity::Fatal:
            return "FATAL";
        case Severity::Error:
            return "ERROR";
        case Severity::Warning:
            return "WARN";
        case Severity::Info:
            return "INFO";
        case Severity::Debug:
            return "DEBUG";
        case Severity::Verbose:
            return "VERB";
    }
    return "NONE";
}

LogRecord::~LogRecord()
{
    // The logger may have gone since the statement's test; then the record has nowhere to go.
    const log_detail::ProcessLogger* installed =
        log_detail::g_processLogger.load(std::memory_order_acquire);
    if (installed == nullptr) {
        return;
    }
    // A log statement must never be what ends the process, so a record that cannot be
    // completed (out of memory) is dropped.
    try {
        const std::string function = QualifiedFunctionName(prettyFunction_);
        // source_loc stores the pointer, not the text, so `function` must stay alive through this
        // call.
        installed->logger->log(spdlog::source_loc{nullptr, line_, function.c_str()},
                               ToSpdlogLevel(severity_), message_);
    } catch (...) {
    }
}

LogRecord& LogRecord::operator<<(const char* text)
{
    // A string_view must not be built from a null pointer, hence the test first.
    message_ += text == nullptr ? kNullText : std::string_view(text);
    return *this;
}

LogRecord& LogRecord::operator<<(std::string_view text)
{
    message_ += text;
    return *this;
}

LogRecord& LogRecord::operator<<(const char16_t* text)
{
    if (text == nullptr) {
        message_ += kNullText;
        return *this;
    }
    return *this << std::u16string_view(text);
}

LogRecord& LogRecord::operator<<(std::u16string_view text)
{
    message_ += WideToUtf8(std::u16string(text));
    return *this;
}

LogRecord& LogRecord::operator<<(char character)
{
    message_ += character;
    return *this;
}

LogRecord& LogRecord::operator<<(double number)
{
    // What a standard stream prints at its default settings: %g with six digits.
    char digits[32];
    // Six digits keep the text short: 1234567.0 gives "1.23457e+06", and even "-1.79769e+308" is
    // 13 characters, so length never exceeds the buffer.
    const int length = std::snprintf(digits, sizeof digits, "%g", number);
    message_.append(digits, static_cast<std::size_t>(length));
    return *this;
}

LogRecord& LogRecord::operator<<(Hex number)
{
    // Sixteen digits hold any 64-bit value exactly. to_chars writes no terminator, so the returned
    // end bounds the append.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number.value, 16).ptr;
    message_.append(digits, end);
    return *this;
}

void LogRecord::appendSigned(std::int64_t number)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    message_.append(digits, end);
}

void LogRecord::appendUnsigned(std::uint64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    message_.append(digits, end);
}

}  // namespace veyra
