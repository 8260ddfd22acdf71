#include "platform/prefix/WindowsPath.h"

#include "platform/prefix/FolderEntry.h"
#include "platform/prefix/Prefix.h"
#include "platform/text/Utf.h"

#include <sys/stat.h>

#include <string>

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

DWORD Refuse(MappedPath& mapped, DWORD error)
{
    mapped.error = error;
    mapped.path.Truncate(0);
    mapped.driveSize = 0;
    return error;
}

// The components of a path after its drive, "." and ".." resolved, each with a
// "/" before it; ERROR_PATH_NOT_FOUND for a ".." that would climb above the
// drive's root.
DWORD LexicalComponents(std::string_view rest, PathText& components)
{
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
            if (components.Empty()) {
                return ERROR_PATH_NOT_FOUND;
            }
            components.RemoveLast();
        } else if (!components.Append(component)) {
            return ERROR_FILENAME_EXCED_RANGE;
        }
    }
    return ERROR_SUCCESS;
}

bool EntryExists(const char* path)
{
    struct stat status {};
    return ::lstat(path, &status) == 0;
}

// Appends the components as the host spells them: one that does not exist as
// written is the entry of its folder with that name in another case; from the
// first that exists in no case on, they stay as written (a file about to be
// created).
DWORD AppendResolved(std::string_view components, PathText& path)
{
    bool resolving = true;
    while (!components.empty()) {
        components.remove_prefix(1);  // the "/" before each
        const std::string_view component = components.substr(0, components.find('/'));
        components.remove_prefix(component.size());
        const std::size_t folderSize = path.Size();
        if (!path.Append(component)) {
            return ERROR_FILENAME_EXCED_RANGE;
        }
        if (resolving && !EntryExists(path.CString())) {
            path.Truncate(folderSize);
            char other[kEntryNameCapacity];
            const std::size_t otherSize = EntryNamedIgnoringCase(path.CString(), component, other);
            resolving = otherSize > 0;
            if (!path.Append(resolving ? std::string_view(other, otherSize) : component)) {
                return ERROR_FILENAME_EXCED_RANGE;
            }
        }
    }
    return ERROR_SUCCESS;
}

HostPath ToHostPath(const MappedPath& mapped)
{
    HostPath host;
    host.error = mapped.error;
    if (mapped.error == ERROR_SUCCESS) {
        host.path = std::string(mapped.path.View());
        host.drive = std::string(mapped.path.View().substr(0, mapped.driveSize));
    }
    return host;
}

}  // namespace

DWORD MapWindowsPathInto(std::string_view windowsPath, MappedPath& mapped)
{
    if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) && IsSeparator(windowsPath[1])) {
        return Refuse(mapped, ERROR_BAD_NETPATH);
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
        return Refuse(mapped, ERROR_INVALID_NAME);
    }
    if (rest.empty() || !IsSeparator(rest.front())) {
        return Refuse(mapped, ERROR_PATH_NOT_FOUND);
    }
    HostPathText components;
    if (const DWORD error = LexicalComponents(rest, components); error != ERROR_SUCCESS) {
        return Refuse(mapped, error);
    }
    if (const DWORD error = PrefixFolderText(mapped.path); error != ERROR_SUCCESS) {
        return Refuse(mapped, error);
    }
    const char driveFolder[] = {'d', 'r', 'i', 'v', 'e', '_', drive};
    if (!mapped.path.Append(std::string_view(driveFolder, sizeof driveFolder))) {
        return Refuse(mapped, ERROR_FILENAME_EXCED_RANGE);
    }
    mapped.driveSize = mapped.path.Size();
    if (const DWORD error = AppendResolved(components.View(), mapped.path);
        error != ERROR_SUCCESS) {
        return Refuse(mapped, error);
    }
    mapped.error = ERROR_SUCCESS;
    return ERROR_SUCCESS;
}

DWORD MapWindowsPathInto(std::u16string_view windowsPath, MappedPath& mapped)
{
    if (windowsPath.empty()) {
        return Refuse(mapped, ERROR_PATH_NOT_FOUND);
    }
    // A replaced character would name another file.
    if (!IsValidUtf16(windowsPath)) {
        return Refuse(mapped, ERROR_INVALID_NAME);
    }
    char narrow[PATH_MAX + 3];
    const std::size_t size = Utf16ToUtf8(windowsPath, narrow, sizeof narrow);
    // More than 3 bytes free: the whole path was converted.
    if (sizeof narrow - size <= 3) {
        return Refuse(mapped, ERROR_FILENAME_EXCED_RANGE);
    }
    return MapWindowsPathInto(std::string_view(narrow, size), mapped);
}

HostPath MapWindowsPath(std::string_view windowsPath)
{
    MappedPath mapped;
    MapWindowsPathInto(windowsPath, mapped);
    return ToHostPath(mapped);
}

HostPath MapWindowsPath(std::u16string_view windowsPath)
{
    MappedPath mapped;
    MapWindowsPathInto(windowsPath, mapped);
    return ToHostPath(mapped);
}

}  // namespace veyra::platform
