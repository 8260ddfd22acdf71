#include "settings/SettingsRegistry.h"

#include "diagnostics/Log.h"
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/registry/Registry.h"

using veyra::Severity;

namespace {

constexpr char16_t kSettingsKey[] = u"SOFTWARE\\Tavrel\\Veyra\\Settings";
constexpr char16_t kSettingsValue[] = u"1.2";
constexpr DWORD kRecordSize = sizeof(DmftSettings);
constexpr LSTATUS kSuccess = ERROR_SUCCESS;

}  // namespace

bool loadSettingsFromRegistry(DmftSettings* settings)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != kSuccess) {
        return false;
    }

    // The registry may leave a buffer it refused with ERROR_MORE_DATA in any
    // state, so the value is read into a copy that is kept only when read.
    DmftSettings read = *settings;
    DWORD type = REG_NONE;
    DWORD size = kRecordSize;
    const LSTATUS rc = RegQueryValueExW(key, kSettingsValue, nullptr, &type,
                                        reinterpret_cast<BYTE*>(&read), &size);
    if (rc != kSuccess) {
        VEYRA_LOG(Severity::Error)
            << "RegQueryValueEx Failed, errorcode:" << rc << " , lastError:" << GetLastError();
        RegCloseKey(key);
        return false;
    }
    RegCloseKey(key);

    // A shorter value's bytes stand at the start of the record: the start-up
    // stores and applies that record as it now is.
    *settings = read;
    if (size != kRecordSize) {
        VEYRA_LOG(Severity::Error) << "settings size not match ," << size << ", " << kRecordSize;
        return false;
    }
    return true;
}

bool saveSettingsToRegistry(const DmftSettings* settings)
{
    HKEY key = nullptr;
    const LSTATUS created =
        RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr);
    if (created != kSuccess) {
        VEYRA_LOG(Severity::Error)
            << "RegCreateKeyEx Failed, errorcode:" << created << " , lastError:" << GetLastError();
        return false;
    }

    const LSTATUS written = RegSetValueExW(key, kSettingsValue, 0, REG_BINARY,
                                           reinterpret_cast<const BYTE*>(settings), kRecordSize);
    if (written != kSuccess) {
        VEYRA_LOG(Severity::Error)
            << "RegSetValueEx Failed, errorcode:" << written << " , lastError:" << GetLastError();
    }
    RegCloseKey(key);
    return written == kSuccess;
}
