#pragma once
// Key names as the tool takes them: "HKCU\SOFTWARE\Tavrel\Veyra\Settings".

#include "platform/registry/Registry.h"

#include <optional>
#include <string>
#include <string_view>

namespace veyra::reg {

struct KeyName {
    HKEY root;
    std::u16string subkey;  // below the root, without a trailing "\"; empty for the root
    std::u16string full;    // the root's long name and the subkey, for printing
};

// HKCU or HKEY_CURRENT_USER, HKCR or HKEY_CLASSES_ROOT (either case), then
// optionally "\" and the path below; none for any other root or an empty name
// inside the path.
std::optional<KeyName> ParseKeyName(std::string_view text);

// The name of a subkey of key, for printing.
std::u16string SubkeyFullName(const KeyName& key, std::u16string_view name);

}  // namespace veyra::reg
