/*
 * Converts text between UTF-8 and UTF-16 by asking the platform for the length first and filling a
 * buffer of that size second, and compares strings with only ASCII letters folded.
 */
#include "tools/reg/Utf16Text.h"

#include "platform/text/StringConversion.h"

#include <climits>

namespace veyra::reg {

std::u16string ToUtf16(std::string_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
    return wide;
}

std::string ToUtf8(std::u16string_view text)
{
    // One UTF-16 unit takes at most three UTF-8 bytes, so under this limit the byte count fits an
    // int.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX) / 3) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // 'A' (65) becomes 'a' (97); bytes outside A to Z, those of non-ASCII characters included,
        // match only themselves.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace veyra::reg
