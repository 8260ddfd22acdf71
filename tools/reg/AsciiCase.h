#pragma once
// Option, type and root names, which the tool reads without regard to case.

#include <string_view>

namespace veyra::reg {

// ASCII letters compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace veyra::reg
