#include "diagnostics/RecordFormat.h"

#include "diagnostics/Log.h"
#include "veyra/SpdlogLevels.h"

#include <cstring>

#include <spdlog/pattern_formatter.h>

namespace veyra {

namespace {

// %t is the kernel's thread id, the number GetCurrentThreadId gives; %! and %# are the
// qualified function name and the line that the statement hands over.
constexpr const char* kRecordPattern = "%Y-%m-%d %H:%M:%S.%e %* [%t] [%!@%#] %v";

// "%*": spdlog cannot rename its levels, so the severity text comes from a flag of our own.
class SeverityTextFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override
    {
        constexpr std::size_t kWidth = 5;
        const char* text = SeverityText(SeverityFromLevel(msg.level));
        const std::size_t length = std::strlen(text);
        dest.append(text, text + length);
        for (std::size_t padding = length; padding < kWidth; ++padding) {
            dest.push_back(' ');
        }
    }

    std::unique_ptr<spdlog::custom_flag_formatter> clone() const override
    {
        return std::make_unique<SeverityTextFlag>();
    }
};

}  // namespace

std::unique_ptr<spdlog::formatter> MakeRecordFormatter()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local,
                                                                 std::string("\n"));
    formatter->add_flag<SeverityTextFlag>('*').set_pattern(kRecordPattern);
    return formatter;
}

}  // namespace veyra
