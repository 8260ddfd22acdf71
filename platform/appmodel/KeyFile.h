#pragma once
// The desktop's key files ("[Group]" lines, then "key=value" lines), as
// sandbox and package metadata are written.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veyra::platform::appmodel {

class KeyFile {
public:
    // Blank lines and lines starting with '#' are skipped; keys and values
    // lose the blanks around them. nullopt for a line that is neither a group
    // nor a key, or a key before the first group.
    static std::optional<KeyFile> Parse(std::string_view text);

    // The value of the last line with this key in the group.
    std::optional<std::string> Value(const std::string& group, const std::string& key) const;

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace veyra::platform::appmodel
