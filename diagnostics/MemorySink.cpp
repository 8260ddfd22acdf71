/*
 * Copies every record the logger hands over into a vector, together with its formatted line, and
 * answers queries from that vector under a mutex of its own.
 */
#include "diagnostics/MemorySink.h"

#include "veyra/SpdlogLevels.h"

#include <algorithm>

namespace veyra {

void MemorySink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::string text(formatted.data(), formatted.size());
    if (text.ends_with('\n')) {
        text.pop_back();
    }
    // msg only refers to text held by the logging statement, so the function name and payload are
    // copied into strings; a record without a function name gets an empty one.
    LoggedRecord record{SeverityFromLevel(msg.level),
                        msg.source.funcname == nullptr ? std::string() : msg.source.funcname,
                        msg.source.line, std::string(msg.payload.data(), msg.payload.size()),
                        std::move(text)};
    // Taken after formatting, so that a query waits only for the append.
    const std::lock_guard lock(recordsMutex_);
    records_.push_back(std::move(record));
}

std::vector<LoggedRecord> MemorySink::records() const
{
    const std::lock_guard lock(recordsMutex_);
    return records_;
}

std::vector<std::string> MemorySink::messages() const
{
    const std::lock_guard lock(recordsMutex_);
    std::vector<std::string> result;
    result.reserve(records_.size());
    for (const LoggedRecord& record : records_) {
        result.push_back(record.message);
    }
    return result;
}

bool MemorySink::contains(std::string_view message) const
{
    // count takes the lock itself; holding it here as well would deadlock.
    return count(message) > 0;
}

std::size_t MemorySink::count(std::string_view message) const
{
    const std::lock_guard lock(recordsMutex_);
    return static_cast<std::size_t>(
        std::count_if(records_.begin(), records_.end(),
                      [message](const LoggedRecord& record) { return record.message == message; }));
}

void MemorySink::clear()
{
    const std::lock_guard lock(recordsMutex_);
    records_.clear();
}

}  // namespace veyra
