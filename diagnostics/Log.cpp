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
    if (installed == nullptr || dropped_) {
        return;
    }
    try {
        const std::string function = QualifiedFunctionName(prettyFunction_);
        installed->logger->log(spdlog::source_loc{nullptr, line_, function.c_str()},
                               ToSpdlogLevel(severity_), message_);
    } catch (...) {
    }
}

// Once a piece is lost the record would be wrong, so the rest is not even built.
void LogRecord::append(std::string_view piece) noexcept
{
    if (dropped_) {
        return;
    }
    try {
        message_ += piece;
    } catch (...) {
        dropped_ = true;
    }
}

LogRecord& LogRecord::operator<<(const char* text) noexcept
{
    append(text == nullptr ? kNullText : std::string_view(text));
    return *this;
}

LogRecord& LogRecord::operator<<(std::string_view text) noexcept
{
    append(text);
    return *this;
}

LogRecord& LogRecord::operator<<(const char16_t* text) noexcept
{
    if (text == nullptr) {
        append(kNullText);
        return *this;
    }
    return *this << std::u16string_view(text);
}

LogRecord& LogRecord::operator<<(std::u16string_view text) noexcept
{
    if (dropped_) {
        return *this;
    }
    try {
        message_ += WideToUtf8(std::u16string(text));
    } catch (...) {
        dropped_ = true;
    }
    return *this;
}

LogRecord& LogRecord::operator<<(char character) noexcept
{
    append(std::string_view(&character, 1));
    return *this;
}

LogRecord& LogRecord::operator<<(double number) noexcept
{
    // What a standard stream prints at its default settings: %g with six digits.
    char digits[32];
    const int length = std::snprintf(digits, sizeof digits, "%g", number);
    append(std::string_view(digits, static_cast<std::size_t>(length)));
    return *this;
}

LogRecord& LogRecord::operator<<(Hex number) noexcept
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number.value, 16).ptr;
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    return *this;
}

void LogRecord::appendSigned(std::int64_t number) noexcept
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void LogRecord::appendUnsigned(std::uint64_t number) noexcept
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace veyra
