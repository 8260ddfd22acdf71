#include "tools/frameserver/OverlaySetting.h"

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "veyra/DmftSettings.h"

namespace veyra::frameserver {

namespace {

constexpr char16_t kSettingsKey[] = u"SOFTWARE\\Tavrel\\Veyra\\Settings";
constexpr char16_t kSettingsValue[] = u"1.2";

}  // namespace

bool StoreOverlaySetting(std::string& error)
{
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        error = "cannot open HKCU\\SOFTWARE\\Tavrel\\Veyra\\Settings (error " +
                std::to_string(status) + ")";
        return false;
    }
    DmftSettings stored;
    DWORD type = REG_NONE;
    DWORD size = sizeof stored;
    status = RegQueryValueExW(key, kSettingsValue, nullptr, &type, reinterpret_cast<BYTE*>(&stored),
                              &size);
    // Anything but a whole record is replaced, as the transform's own start-up
    // would replace it.
    DmftSettings settings;
    if (status == ERROR_SUCCESS && type == REG_BINARY && size == sizeof settings) {
        settings = stored;
    }
    settings.ulDebug_Status |= kDebugShowOverlay;
    status = RegSetValueExW(key, kSettingsValue, 0, REG_BINARY,
                            reinterpret_cast<const BYTE*>(&settings), sizeof settings);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        error = "cannot store the settings record (error " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

}  // namespace veyra::frameserver
