#pragma once
// What an open key holds, read whole.

#include "platform/registry/Registry.h"
#include "tools/reg/KeyName.h"

#include <functional>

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

// Calls visit with the open key `handle`, named `name`, and its values, then
// does the same for every key below it, each before its own subkeys.
using KeyVisitor = std::function<void(const KeyName& name, const std::vector<RegistryValue>&)>;
LONG VisitTree(HKEY handle, const KeyName& name, const KeyVisitor& visit);

}  // namespace veyra::reg
