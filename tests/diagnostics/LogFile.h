#pragma once
// The log files of a test's prefix: their bytes and the record lines in them.

#include "platform/com/Thread.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace veyra::test {

inline const std::string kByteOrderMark = "\xEF\xBB\xBF";

// The host file of "C:\Windows\Temp\<name>" in the prefix.
inline std::filesystem::path TempFile(const TemporaryPrefix& prefix, const std::string& name)
{
    return prefix.Path() / "drive_c" / "Windows" / "Temp" / name;
}

inline void CreateTempFolder(const TemporaryPrefix& prefix)
{
    std::filesystem::create_directories(prefix.Path() / "drive_c" / "Windows" / "Temp");
}

// A whole record line as the file holds it: local date and time with
// milliseconds, the padded severity, "[thread] [function@line] " and the
// message, then CR LF.
inline std::regex RecordLine(const std::string& severity, const std::string& function,
                             const std::string& message)
{
    const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    const auto quote = [&special](const std::string& text) {
        return std::regex_replace(text, special, R"(\$&)");
    };
    std::string padded = severity;
    padded.resize(5, ' ');
    return std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )" + quote(padded) +
                      R"( \[\d+\] \[)" + quote(function) + R"(@\d+\] )" + quote(message) + "\r\n");
}

// The file's lines, each with its CR LF.
inline std::vector<std::string> Lines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        lines.push_back(content.substr(start, end + 2 - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace veyra::test
