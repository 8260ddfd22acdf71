#pragma once
// The qualified function name that log records show ("CMft0::InitLogging"), derived from
// GCC's __PRETTY_FUNCTION__ because its __FUNCTION__ carries no class or namespace.

#include <string>
#include <string_view>

namespace veyra {

// Drops the specifiers and return type, every parameter list and its qualifiers, template
// argument lists and GCC's "[with ...]" tail. A lambda shows as the function that encloses
// it; a lambda outside any function shows as "<lambda>" in its scope. Text that holds no
// recognisable name is returned unchanged.
std::string QualifiedFunctionName(std::string_view prettyFunction);

}  // namespace veyra
