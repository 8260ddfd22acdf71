#pragma once
// The system's one door to the process logger: `VEYRA_LOG(Severity::Info) << "text" << 42;`
//
// A statement tests for the logger first; while no logger exists, or the logger's maximum
// severity is below the statement's, none of its pieces is evaluated and no record is built.
// Pieces are joined with nothing between them. Code outside namespace veyra names the
// severities after `using veyra::Severity;`.

#include "veyra/LogSeverity.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <spdlog/fwd.h>

namespace veyra {

// "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "VERB"; "NONE" for any other value.
const char* SeverityText(Severity severity);

namespace log_detail {
struct ProcessLogger {
    spdlog::logger* logger;
    int maxSeverity;
};
// Null until InstallLogger (ProcessLogger.h) runs.
extern std::atomic<const ProcessLogger*> g_processLogger;
}  // namespace log_detail

inline bool LogAdmits(Severity severity)
{
    const log_detail::ProcessLogger* installed =
        log_detail::g_processLogger.load(std::memory_order_acquire);
    return installed != nullptr && static_cast<int>(severity) <= installed->maxSeverity;
}

// A piece printed in lower-case hexadecimal without prefix or leading zeros; a signed value
// prints as the unsigned pattern of its own width (a failed HRESULT as 8 digits).
struct Hex {
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr explicit Hex(T number)
        : value(static_cast<std::make_unsigned_t<T>>(number))
    {
    }
    std::uint64_t value;
};

// The integer types that print in decimal: all but bool and the character types. A char
// prints as a character; wide characters are refused, wide text goes in as strings. BYTE
// (unsigned char) is a number here, unlike on a standard stream.
template <class T>
concept LogNumber = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                    !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                    !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// One record under construction; it goes to the logger when the statement ends.
class LogRecord {
public:
    LogRecord(Severity severity, const char* prettyFunction, int line)
        : severity_(severity), prettyFunction_(prettyFunction), line_(line)
    {
    }
    ~LogRecord();
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    // Narrow text is UTF-8 (the ANSI code page here); wide text is UTF-16.
    LogRecord& operator<<(const char* text);
    LogRecord& operator<<(std::string_view text);
    LogRecord& operator<<(const char16_t* text);
    LogRecord& operator<<(std::u16string_view text);
    LogRecord& operator<<(char character);
    LogRecord& operator<<(double number);
    LogRecord& operator<<(Hex number);

    template <LogNumber T>
    LogRecord& operator<<(T number)
    {
        if constexpr (std::is_signed_v<T>) {
            appendSigned(number);
        } else {
            appendUnsigned(number);
        }
        return *this;
    }

    // Constrained so that no pointer turns into a bool on its way in.
    template <std::same_as<bool> B>
    LogRecord& operator<<(B flag)
    {
        return *this << (flag ? '1' : '0');
    }

private:
    void appendSigned(std::int64_t number);
    void appendUnsigned(std::uint64_t number);

    Severity severity_;
    const char* prettyFunction_;
    int line_;
    std::string message_;
};

namespace log_detail {
// Turns the record expression into void so that both arms of the statement's test agree.
struct Voidify {
    void operator&(const LogRecord&) const {}
};
}  // namespace log_detail

}  // namespace veyra

// An expression, so that it is safe after an unbraced if and inside other expressions. The
// severity is evaluated again for the record, so it should be a constant. The function name
// is taken from __PRETTY_FUNCTION__ and qualified only when a record is built.
#define VEYRA_LOG(severity) VEYRA_LOG_AS(severity, __PRETTY_FUNCTION__)

// The same for a statement whose record names another function: code that runs on behalf of
// `prettyFunction` (a __PRETTY_FUNCTION__ text its caller passed on) and logs as that function.
#define VEYRA_LOG_AS(severity, prettyFunction)                       \
    !::veyra::LogAdmits(severity) ? static_cast<void>(0)             \
                                  : ::veyra::log_detail::Voidify() & \
                                        ::veyra::LogRecord((severity), (prettyFunction), __LINE__)
