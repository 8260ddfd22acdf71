#pragma once
// Registry types and data as text, the way the platform's reg.exe writes them.

#include "platform/com/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace veyra::reg {

// "REG_SZ", "REG_DWORD", ...; "REG_0x<hex>" for a type without a name.
std::string TypeName(DWORD type);
// The types the add command takes (either case).
std::optional<DWORD> TypeFromName(std::string_view name);

// The data as the query command prints it: strings as text (REG_MULTI_SZ
// strings joined by "\0"), REG_DWORD and REG_QWORD as 0x and lower-case hex,
// everything else as upper-case hex bytes with no separators.
std::string DisplayData(DWORD type, std::string_view data);

// The bytes to store for the add command's text: UTF-16 strings with their
// terminators (REG_MULTI_SZ split at separator, "\0" when empty), numbers in
// decimal or 0x hex, hex bytes for REG_BINARY and REG_NONE. None when the
// text does not fit the type.
std::optional<std::string> ParseData(DWORD type, std::string_view text, std::string_view separator);

// Two hex digits a byte, no separators: upper case as the query prints them,
// lower case as .reg files hold them.
enum class HexCase { Upper, Lower };
std::string HexBytes(std::string_view data, HexCase letters = HexCase::Upper);

}  // namespace veyra::reg
