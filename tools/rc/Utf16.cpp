#include "tools/rc/Utf16.h"

#include "platform/text/StringConversion.h"

#include <climits>
#include <stdexcept>

namespace veyra::rc {

std::u16string Utf16(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        throw std::runtime_error("text too long");
    }
    const int size = static_cast<int>(text.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (units == 0) {
        throw std::runtime_error("text that is not UTF-8: \"" + std::string(text) + "\"");
    }
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units);
    return wide;
}

}  // namespace veyra::rc
