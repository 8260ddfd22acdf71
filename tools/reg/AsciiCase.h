#pragma once
// UTF-8 (the command line, the terminal) to UTF-16 (the registry) and back.

#include <string>
#include <string_view>

namespace veyra::reg {

// Ill-formed input becomes U+FFFD, as the platform's conversion does.
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);

// ASCII letters compared without regard to case, as option and root names are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace veyra::reg
