/*
 * Builds a log line in a buffer on the stack and passes it to the rolling file sinks of the
 * process logger, for a caller inside a signal handler, where the usual allocating path will not
 * do. The layout repeats the pattern of RecordFormat.cpp by hand, so the two must change together.
 * PrepareSignalSafeLog has to run beforehand, outside the handler, to store the offset to local
 * time; until then times come out in UTC.
 */
#include "diagnostics/SignalSafeLog.h"

#include "diagnostics/Log.h"
#include "diagnostics/RollingFileSink.h"
#include "platform/com/Thread.h"

#include <time.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <spdlog/logger.h>

namespace veyra {
namespace {

// Stored ahead of time because localtime_r may take locks or allocate. It stays as it was at the
// last PrepareSignalSafeLog call.
std::atomic<long> g_utcOffsetSeconds{0};

// Builds a line in a fixed buffer; what does not fit is cut.
class LineBuffer {
public:
    void Append(std::string_view text)
    {
        // With one byte held back the text reaches at most 2047 bytes, and EndLine makes it 2048,
        // the longest line WriteFromSignalHandler accepts.
        const std::size_t room = sizeof buffer_ - 1 - used_;
        const std::size_t take = text.size() < room ? text.size() : room;
        std::memcpy(buffer_ + used_, text.data(), take);
        used_ += take;
    }
    void AppendNumber(std::uint64_t number, int width = 0)
    {
        // A 64-bit number has at most 20 digits. Shorter ones are padded with zeros up to width: 7
        // with width 3 gives "007".
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        for (auto length = static_cast<int>(end - digits); length < width; ++length) {
            Append("0");
        }
        Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    // Append keeps one byte free for the line end.
    void EndLine() { buffer_[used_++] = '\n'; }
    std::string_view Text() const { return std::string_view(buffer_, used_); }

private:
    char buffer_[RollingFileSink::kMaxSignalLine];
    std::size_t used_ = 0;
};

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilDate(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 1 March of year 0, so that a leap day falls at the end of a year. Day 0 becomes
    // 719468: era 4, year 369 of the era, day 306 of that year, month index 10. That is January,
    // which belongs to the next civil year, hence 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

void AppendLocalTime(LineBuffer& line)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t seconds = now.tv_sec + g_utcOffsetSeconds.load();
    // Rounds down for times before 1970 too: second -1 gives day -1 and second 86399 of that day,
    // 23:59:59.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const std::int64_t secondOfDay = seconds - days * 86400;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilDate(days, year, month, day);
    line.AppendNumber(static_cast<std::uint64_t>(year));
    line.Append("-");
    line.AppendNumber(month, 2);
    line.Append("-");
    line.AppendNumber(day, 2);
    line.Append(" ");
    line.AppendNumber(static_cast<std::uint64_t>(secondOfDay / 3600), 2);
    line.Append(":");
    line.AppendNumber(static_cast<std::uint64_t>(secondOfDay / 60 % 60), 2);
    line.Append(":");
    line.AppendNumber(static_cast<std::uint64_t>(secondOfDay % 60), 2);
    line.Append(".");
    line.AppendNumber(static_cast<std::uint64_t>(now.tv_nsec / 1'000'000), 3);
    line.Append(" ");
}

}  // namespace

void PrepareSignalSafeLog()
{
    const time_t now = ::time(nullptr);
    tm local{};
    if (::localtime_r(&now, &local) != nullptr) {
        g_utcOffsetSeconds.store(local.tm_gmtoff);
    }
}

void LogFromSignalHandler(Severity severity, const char* function, int line, std::string_view text,
                          std::string_view detail)
{
    if (!LogAdmits(severity)) {
        return;
    }
    // Pairs with the release store in InstallLogger, so the logger behind the pointer is seen
    // fully built.
    const log_detail::ProcessLogger* installed =
        log_detail::g_processLogger.load(std::memory_order_acquire);
    LineBuffer record;
    AppendLocalTime(record);
    const std::string_view severityText = SeverityText(severity);
    record.Append(severityText);
    for (std::size_t padding = severityText.size(); padding < 5; ++padding) {
        record.Append(" ");
    }
    record.Append(" [");
    record.AppendNumber(GetCurrentThreadId());
    record.Append("] [");
    record.Append(function);
    record.Append("@");
    record.AppendNumber(static_cast<std::uint64_t>(line));
    record.Append("] ");
    record.Append(text);
    record.Append(detail);
    record.EndLine();
    for (const spdlog::sink_ptr& sink : installed->logger->sinks()) {
        // Sinks of other types are passed over, since only this one has an entry for signal
        // handlers.
        if (auto* file = dynamic_cast<RollingFileSink*>(sink.get())) {
            file->WriteFromSignalHandler(record.Text());
        }
    }
}

}  // namespace veyra
