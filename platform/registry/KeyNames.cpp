/*
 * Converts key names between UTF-16 and the byte strings the database holds, and splits key paths
 * into names. FoldedName gives a form for comparing without regard to case, while StoredName keeps
 * the spelling and NameFromStored restores it.
 */
#include "platform/registry/KeyNames.h"

#include "platform/text/CaseFolding.h"

#include <cstring>

namespace veyra::platform::registry {
std::string FoldedName(std::u16string_view name)
{
    std::string folded;
    folded.reserve(name.size() * 2);
    for (const char16_t unit : name) {
        const char16_t upper = UpcaseUnit(unit);
        // High byte first, so that comparing bytes orders names by code unit: 0x0141 gives 01 41
        // and sorts after 00 5A, where low byte first would put it before.
        folded.push_back(static_cast<char>(upper >> 8));
        folded.push_back(static_cast<char>(upper & 0xFF));
    }
    return folded;
}

std::string StoredName(std::u16string_view name)
{
    std::string stored(name.size() * sizeof(char16_t), '\0');
    if (!stored.empty()) {
        std::memcpy(stored.data(), name.data(), stored.size());
    }
    return stored;
}

std::u16string NameFromStored(std::string_view bytes)
{
    // The database hands out an empty name as no bytes at all.
    std::u16string name(bytes.size() / sizeof(char16_t), u'\0');
    // An odd last byte is dropped by the division above: 5 bytes give 2 units.
    if (!name.empty()) {
        std::memcpy(name.data(), bytes.data(), name.size() * sizeof(char16_t));
    }
    return name;
}

bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>& names)
{
    names.clear();
    // One trailing separator is allowed: "A\B\" gives A and B, and "\" gives no names, like an
    // empty path. "\A" and "A\\B" fail on their empty name, with the names before it left in the
    // list. The views point into path, whose text must outlive them.
    if (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    if (path.empty()) {
        return true;
    }
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find(u'\\', start);
        const std::u16string_view name =
            path.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (name.empty()) {
            return false;
        }
        names.push_back(name);
        if (end == std::u16string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

}  // namespace veyra::platform::registry
