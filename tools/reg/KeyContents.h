#pragma once
// What an open key holds, read whole.

#include "platform/registry/Registry.h"

#include <string>
#include <vector>

namespace veyra::reg {

struct RegistryValue {
    std::u16string name;
    DWORD type;
    std::string data;
};

// Each returns ERROR_SUCCESS or the registry's code.
LONG ReadValue(HKEY key, const std::u16string& name, RegistryValue& value);
LONG ReadValues(HKEY key, std::vector<RegistryValue>& values);
LONG ReadSubkeys(HKEY key, std::vector<std::u16string>& names);

}  // namespace veyra::reg
