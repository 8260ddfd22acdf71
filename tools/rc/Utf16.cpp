#include "tools/rc/Utf16.h"

#include "platform/text/Utf.h"

#include <stdexcept>

namespace veyra::rc {

std::u16string Utf16(std::string_view text)
{
    // A replaced character would end up in the module's resources.
    if (!platform::IsValidUtf8(text)) {
        throw std::runtime_error("text that is not UTF-8: \"" + std::string(text) + "\"");
    }
    return platform::Utf8ToUtf16(text);
}

}  // namespace veyra::rc
