#pragma once
// Names compared without regard to case, as the platform compares registry key
// and value names and the names of files and folders.

#include <string_view>

namespace veyra::platform {

// The upper case of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, basic
// Greek and Cyrillic, and the full-width Latin letters; every other unit is
// its own upper case.
char16_t UpcaseUnit(char16_t unit);

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace veyra::platform
