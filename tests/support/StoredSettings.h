#pragma once
// The settings record as the current user's registry of the test's prefix
// holds it.

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "veyra/DmftSettings.h"

#include <optional>

namespace veyra::test {

inline constexpr char16_t kSettingsKey[] = u"SOFTWARE\\Tavrel\\Veyra\\Settings";

// The stored record; none unless it is whole.
inline std::optional<DmftSettings> StoredSettings()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DmftSettings stored{};
    DWORD type = 0;
    DWORD size = sizeof stored;
    const LSTATUS status =
        RegQueryValueExW(key, u"1.2", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_BINARY || size != sizeof stored) {
        return std::nullopt;
    }
    return stored;
}

}  // namespace veyra::test
