#pragma once
// Key and value names as the database keeps them.

#include <string>
#include <string_view>
#include <vector>

namespace veyra::platform::registry {

// The form names are looked up and ordered by: the upper-cased units
// (platform/text/CaseFolding.h) as
// big-endian bytes, so that byte order is the order of the units.
std::string FoldedName(std::u16string_view name);

// A name's own units as stored, and back.
std::string StoredName(std::u16string_view name);
std::u16string NameFromStored(std::string_view bytes);

// Splits "a\b\c" into its names; one trailing "\" is allowed. False when a name
// is empty (a leading "\" or "\\" inside).
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>& names);

}  // namespace veyra::platform::registry
