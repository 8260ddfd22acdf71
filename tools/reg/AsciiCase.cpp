/*
 * Compares two texts byte by byte, independent of the locale.
 */
#include "tools/reg/AsciiCase.h"

namespace veyra::reg {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The loop below indexes b by a's length.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // 'K' (75) becomes 'k' (107); non-ASCII bytes stay unchanged.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace veyra::reg
