#pragma once
// The .reg export: "Windows Registry Editor Version 5.00", one [section] per
// key, values as "name"="text", dword:0000000a or hex(type):xx,xx with lines of
// at most 80 characters, CR LF line ends. Written as UTF-16LE with a byte-order
// mark, as the platform's reg.exe writes it.

#include "platform/registry/Registry.h"
#include "tools/reg/KeyName.h"

#include <string>

namespace veyra::reg {

// The text of key and everything below it; ERROR_SUCCESS or the registry's code.
LONG ExportText(const KeyName& key, std::u16string& text);

// The bytes of the file for text.
std::string EncodeRegFile(const std::u16string& text);

}  // namespace veyra::reg
