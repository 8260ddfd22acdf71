#include "platform/prefix/WindowsPath.h"

#include "platform/prefix/Prefix.h"
#include "platform/text/CaseFolding.h"
#include "platform/text/Utf.h"

#include <string>
#include <system_error>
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

bool EntryExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The entry of `folder` whose name is `name` without regard to case, as the
// platform's file system finds it; the first in name order when the host
// holds several that differ only in case. Empty when there is none.
std::string EntryNamed(const std::filesystem::path& folder, std::string_view name)
{
    const std::u16string wanted = Utf8ToUtf16(name);
    std::string found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string candidate = entry->path().filename().string();
        if (EqualIgnoringCase(Utf8ToUtf16(candidate), wanted) &&
            (found.empty() || candidate < found)) {
            found = candidate;
        }
    }
    return found;
}

// The components below the drive as the host spells them: one that does not
// exist as written is the entry of its folder with that name in another case;
// from the first that exists in no case on, they stay as written (a file about
// to be created).
std::filesystem::path Resolved(std::filesystem::path path,
                               const std::vector<std::string_view>& components)
{
    bool resolving = true;
    for (const std::string_view component : components) {
        std::filesystem::path next = path / component;
        if (resolving && !EntryExists(next)) {
            const std::string other = EntryNamed(path, component);
            resolving = !other.empty();
            if (resolving) {
                next = path / other;
            }
        }
        path = std::move(next);
    }
    return path;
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
    mapped.path = Resolved(mapped.drive, components);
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
