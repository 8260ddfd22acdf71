/*
 * Switches one bit in a binary settings record in the current user's registry, and reads that
 * record back beside a running transform's own answer about its effects. Both directions go
 * through WholeRecord, which accepts a value only at the exact size of DmftSettings, and through
 * SettingsKey, which closes the key on every return path. Storing is a read, a change of one bit
 * and a write, so the other fields of a whole record survive.
 */
#include "tools/frameserver/OverlaySetting.h"

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "veyra/DmftSettings.h"
#include "veyra/IMft0.h"

#include <optional>

namespace veyra::frameserver {

namespace {

constexpr char16_t kSettingsKey[] = u"SOFTWARE\\Tavrel\\Veyra\\Settings";
constexpr char16_t kSettingsValue[] = u"1.2";

// Closes the key it holds when it goes.
class SettingsKey {
public:
    ~SettingsKey()
    {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    // Takes the handle from one open or create call; a second call into the same object would
    // overwrite the first handle without closing it.
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The stored record when the value holds one whole, whatever its type, as the
// transform's start-up takes it.
std::optional<DmftSettings> WholeRecord(HKEY key)
{
    DmftSettings stored;
    DWORD size = sizeof stored;
    const LSTATUS status = RegQueryValueExW(key, kSettingsValue, nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(&stored), &size);
    // A shorter value is read successfully but leaves a smaller size, and a longer one fails with
    // ERROR_MORE_DATA, so both count as no record.
    if (status != ERROR_SUCCESS || size != sizeof stored) {
        return std::nullopt;
    }
    return stored;
}

std::string VersionText(const DmftSettings& settings)
{
    std::string text;
    // Ends at the first null or at the end of the array, so the field need not be terminated. A
    // unit outside 0x20 to 0x7E becomes a question mark, which keeps control characters out of
    // printed text.
    for (const char16_t unit : settings.ustrDMFTVersion) {
        if (unit == u'\0') {
            break;
        }
        // The version is ASCII when it is any version at all.
        text += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
    }
    return text;
}

}  // namespace

bool StoreOverlaySetting(bool drawn, std::string& note, std::string& error)
{
    SettingsKey key;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key.Out(), nullptr);
    if (status != ERROR_SUCCESS) {
        error = "cannot open HKCU\\SOFTWARE\\Tavrel\\Veyra\\Settings (error " +
                std::to_string(status) + ")";
        return false;
    }
    // Without a data buffer the query reports only whether the value exists and how long it is,
    // which the note needs for a value that WholeRecord turns down.
    DWORD size = 0;
    const bool stored = RegQueryValueExW(key.Get(), kSettingsValue, nullptr, nullptr, nullptr,
                                         &size) == ERROR_SUCCESS;
    const std::optional<DmftSettings> whole = WholeRecord(key.Get());
    // A missing value also starts from the defaults, but without a note, since nothing is lost.
    if (stored && !whole) {
        note = "the stored settings value held " + std::to_string(size) +
               " bytes, not a whole record of 112; it was replaced by the defaults with the "
               "overlay " +
               (drawn ? "on" : "off");
    }
    DmftSettings settings = whole.value_or(DmftSettings{});
    if (drawn) {
        // Touches bit 0 alone: a status of 6 becomes 7 when drawn and stays 6 when not.
        settings.ulDebug_Status |= kDebugShowOverlay;
    } else {
        settings.ulDebug_Status &= ~kDebugShowOverlay;
    }
    status = RegSetValueExW(key.Get(), kSettingsValue, 0, REG_BINARY,
                            reinterpret_cast<const BYTE*>(&settings), sizeof settings);
    if (status != ERROR_SUCCESS) {
        error = "cannot store the settings record (error " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

SettingsInUse ReadSettingsInUse(IMFTransform* transform)
{
    SettingsInUse inUse;
    ComPtr<IMft0> control;
    UINT percent = 0;
    BOOL enabled = FALSE;
    // If the interface is absent or the call fails, effectsOn keeps its initial false.
    if (SUCCEEDED(transform->QueryInterface(
            IID_IMft0, reinterpret_cast<void**>(control.ReleaseAndGetAddressOf()))) &&
        SUCCEEDED(control->GetDspSetting(&percent, &enabled))) {
        inUse.effectsOn = enabled != FALSE;
    }
    SettingsKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.Out()) == ERROR_SUCCESS) {
        if (const auto record = WholeRecord(key.Get())) {
            inUse.storedVersion = VersionText(*record);
            // The stored bit counts only while the effects are on. The version is filled in either
            // way, so the summary can name it for a record that was not applied.
            inUse.overlayDrawn = inUse.effectsOn && (record->ulDebug_Status & kDebugShowOverlay);
        }
    }
    return inUse;
}

}  // namespace veyra::frameserver
