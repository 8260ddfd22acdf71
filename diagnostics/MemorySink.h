#pragma once
// A sink that keeps every record in memory, for tests that assert what was logged.

#include "diagnostics/Log.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace veyra {

struct LoggedRecord {
    Severity severity;
    std::string function;
    int line;
    std::string message;
    // The whole record line as the record format gives it, without its line end.
    std::string text;
};

class MemorySink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LoggedRecord> records() const;
    std::vector<std::string> messages() const;
    // Whether / how many records carry exactly this message.
    bool contains(std::string_view message) const;
    std::size_t count(std::string_view message) const;
    void clear();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    // Queries do not take the base's mutex, which also serialises formatting.
    mutable std::mutex recordsMutex_;
    std::vector<LoggedRecord> records_;
};

}  // namespace veyra
