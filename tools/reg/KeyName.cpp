/*
 * Splits a key name at its first backslash, looks the front part up among the known roots and
 * keeps the rest as the path. The printed name is built from the root's long name, so HKCU\A
 * prints as HKEY_CURRENT_USER\A.
 */
#include "tools/reg/KeyName.h"

#include "platform/text/Utf.h"
#include "tools/reg/AsciiCase.h"

namespace veyra::reg {
namespace {

struct Root {
    const char* shortName;
    const char* longName;
    HKEY handle;
};

}  // namespace

std::optional<KeyName> ParseKeyName(std::string_view text)
{
    const Root roots[] = {{"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                          {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}};
    const std::size_t separator = text.find('\\');
    const std::string_view rootText = text.substr(0, separator);
    std::string_view path =
        separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
    if (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    // HKCU\A\\B fails the first test; HKCU\\A leaves the path "\A", which only the second one
    // catches.
    if (path.find("\\\\") != std::string_view::npos || (!path.empty() && path.front() == '\\')) {
        return std::nullopt;
    }
    for (const Root& root : roots) {
        if (EqualsIgnoringCase(rootText, root.shortName) ||
            EqualsIgnoringCase(rootText, root.longName)) {
            KeyName key{root.handle, platform::Utf8ToUtf16(path),
                        platform::Utf8ToUtf16(root.longName)};
            if (!key.subkey.empty()) {
                key.full += u"\\" + key.subkey;
            }
            return key;
        }
    }
    return std::nullopt;
}

std::u16string SubkeyFullName(const KeyName& key, std::u16string_view name)
{
    return key.full + u"\\" + std::u16string(name);
}

}  // namespace veyra::reg
