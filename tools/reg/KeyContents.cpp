/*
 * Reads an open registry key whole and walks the tree below it. ReadValues enumerates the value
 * names and hands each to ReadValue for its type and bytes; VisitTree gathers a key's values and
 * subkey names, passes the values to the visitor, then opens each subkey and recurses. The first
 * registry error ends the work and travels up unchanged, so a visitor may already have seen part
 * of the tree. The handle passed in stays the caller's to close.
 */
#include "tools/reg/KeyContents.h"

#include "platform/com/HResult.h"

namespace veyra::reg {
namespace {

// Longer than any value name the platform allows (16383 units).
constexpr DWORD kNameCapacity = 16384;

constexpr LONG kSuccess = static_cast<LONG>(ERROR_SUCCESS);

}  // namespace

LONG ReadValue(HKEY key, const std::u16string& name, RegistryValue& value)
{
    DWORD size = 0;
    // Without a buffer this call yields only the type and the byte count, which sizes the buffer
    // for the second call.
    LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (result != kSuccess) {
        return result;
    }
    value.name = name;
    value.data.assign(size, '\0');
    result = RegQueryValueExW(key, name.c_str(), nullptr, &value.type,
                              reinterpret_cast<BYTE*>(value.data.data()), &size);
    value.data.resize(size);
    return result;
}

LONG ReadValues(HKEY key, std::vector<RegistryValue>& values)
{
    values.clear();
    std::u16string name(kNameCapacity, u'\0');
    for (DWORD index = 0;; ++index) {
        // The call replaces length with the length of the name it found, so the full capacity has
        // to be set again on each pass.
        DWORD length = kNameCapacity;
        const LONG result =
            RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) {
            return kSuccess;
        }
        if (result != kSuccess) {
            return result;
        }
        RegistryValue value;
        if (const LONG read = ReadValue(key, name.substr(0, length), value); read != kSuccess) {
            return read;
        }
        values.push_back(std::move(value));
    }
}

LONG ReadSubkeys(HKEY key, std::vector<std::u16string>& names)
{
    names.clear();
    std::u16string name(kNameCapacity, u'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = kNameCapacity;
        const LONG result =
            RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) {
            return kSuccess;
        }
        if (result != kSuccess) {
            return result;
        }
        names.push_back(name.substr(0, length));
    }
}

LONG VisitTree(HKEY handle, const KeyName& name, const KeyVisitor& visit)
{
    std::vector<RegistryValue> values;
    std::vector<std::u16string> subkeys;
    LONG result = ReadValues(handle, values);
    if (result == kSuccess) {
        result = ReadSubkeys(handle, subkeys);
    }
    if (result != kSuccess) {
        return result;
    }
    visit(name, values);
    for (const std::u16string& subkey : subkeys) {
        HKEY child = nullptr;
        result = RegOpenKeyExW(handle, subkey.c_str(), 0, KEY_READ, &child);
        if (result != kSuccess) {
            return result;
        }
        // Below the root itself the path is "A", not "\A"; one level further down it is "A\B".
        const KeyName childName{name.root,
                                name.subkey.empty() ? subkey : name.subkey + u"\\" + subkey,
                                SubkeyFullName(name, subkey)};
        result = VisitTree(child, childName, visit);
        // Closed before the result is checked, so a failure deeper in the tree does not leak the
        // handle.
        RegCloseKey(child);
        if (result != kSuccess) {
            return result;
        }
    }
    return kSuccess;
}

}  // namespace veyra::reg
