#pragma once
// The whole registry as text, for tests that compare what runs leave behind:
// one line per key ("HKCR\CLSID\{...}") and per value ("  Name = type:bytes").

#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <cstdio>
#include <string>

namespace veyra::test {

inline std::string DumpText(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t unit : text) {
        narrow += unit < 0x80 ? std::string(1, static_cast<char>(unit)) : "?";
    }
    return narrow;
}

inline void DumpKey(HKEY key, const std::string& path, std::string& out)
{
    out += path + "\n";
    for (const std::u16string& name : ValueNames(key)) {
        std::string data;
        DWORD type = REG_NONE;
        QueryBytes(key, name, data, &type);
        std::string hex;
        for (const char byte : data) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
            hex += digits;
        }
        out += "  " + DumpText(name) + " = " + std::to_string(type) + ":" + hex + "\n";
    }
    for (const std::u16string& name : SubkeyNames(key)) {
        Key subkey;
        if (OpenKey(key, name, subkey, KEY_READ) == kSuccess) {
            DumpKey(subkey.Get(), path + "\\" + DumpText(name), out);
        }
    }
}

// Both hives; a hive that was never written shows as its name alone.
inline std::string DumpRegistry()
{
    std::string out;
    DumpKey(HKEY_CLASSES_ROOT, "HKCR", out);
    DumpKey(HKEY_CURRENT_USER, "HKCU", out);
    return out;
}

}  // namespace veyra::test
