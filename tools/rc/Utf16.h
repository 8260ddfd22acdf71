#pragma once
// UTF-8 text as the UTF-16 units resources hold.

#include <string>
#include <string_view>

namespace veyra::rc {

// Throws std::runtime_error for text that is not UTF-8.
std::u16string Utf16(std::string_view text);

}  // namespace veyra::rc
