/*
 * Turns key file text into one map from (group, key) to value, a line at a time; a single
 * malformed line makes the whole parse fail, so a KeyFile never holds half a text.
 */
#include "platform/appmodel/KeyFile.h"

namespace veyra::platform::appmodel {
namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<KeyFile> KeyFile::Parse(std::string_view text)
{
    KeyFile file;
    std::optional<std::string> group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // The last line may lack its newline. Without this case npos + 1 would wrap to 0 and the
        // same text would be read forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                return std::nullopt;
            }
            group = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        // The first '=' splits the line, so "publisher=CN=Tavrel" keeps "CN=Tavrel" as its value.
        const auto equals = line.find('=');
        if (!group || equals == std::string_view::npos || Trimmed(line.substr(0, equals)).empty()) {
            return std::nullopt;
        }
        // Assigning, not inserting, lets a repeated key replace the earlier value, also when its
        // group is opened again.
        file.values_[{*group, std::string(Trimmed(line.substr(0, equals)))}] =
            std::string(Trimmed(line.substr(equals + 1)));
    }
    return file;
}

std::optional<std::string> KeyFile::Value(const std::string& group, const std::string& key) const
{
    const auto found = values_.find({group, key});
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace veyra::platform::appmodel
