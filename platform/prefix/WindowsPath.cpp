#include "platform/prefix/WindowsPath.h"

#include "platform/prefix/Prefix.h"
#include "platform/text/Utf.h"

#include <string>
#include <vector>

namespace veyra::platform {
namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The characters Windows refuses in file and folder names; ':' only counts
// after the drive, which the caller has already taken off.
bool HasForbiddenCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
            c == '*') {
            return true;
        }
    }
    return false;
}

HostPath Refused(DWORD error)
{
    HostPath refused;
    refused.error = error;
    return refused;
}

}  // namespace

HostPath MapWindowsPath(std::string_view windowsPath)
{
    if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) && IsSeparator(windowsPath[1])) {
        return Refused(ERROR_BAD_NETPATH);
    }
    char drive = 'c';
    std::string_view rest = windowsPath;
    const bool hasDrive =
        windowsPath.size() >= 2 && IsDriveLetter(windowsPath[0]) && windowsPath[1] == ':';
    if (hasDrive) {
        drive = static_cast<char>(windowsPath[0] | 0x20);
        rest = windowsPath.substr(2);
    }
    if (HasForbiddenCharacter(rest)) {
        return Refused(ERROR_INVALID_NAME);
    }
    if (rest.empty() || !IsSeparator(rest.front())) {
        return Refused(ERROR_PATH_NOT_FOUND);
    }

    std::vector<std::string_view> components;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) {
            ++end;
        }
        const std::string_view component = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (components.empty()) {
                return Refused(ERROR_PATH_NOT_FOUND);
            }
            components.pop_back();
            continue;
        }
        components.push_back(component);
    }

    HostPath mapped;
    mapped.drive = PrefixFolder() / (std::string("drive_") + drive);
    mapped.path = mapped.drive;
    for (const std::string_view component : components) {
        mapped.path /= component;
    }
    return mapped;
}

HostPath MapWindowsPath(std::u16string_view windowsPath)
{
    if (windowsPath.empty()) {
        return Refused(ERROR_PATH_NOT_FOUND);
    }
    // A replaced character would name another file.
    if (!IsValidUtf16(windowsPath)) {
        return Refused(ERROR_INVALID_NAME);
    }
    return MapWindowsPath(Utf16ToUtf8(windowsPath));
}

}  // namespace veyra::platform
