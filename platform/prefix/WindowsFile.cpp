/*
 * Opens files and creates folders on the host for paths given in Windows form. Each public
 * function maps its path first and hands the HostPath to Open or CreateFolders, so the UTF-8 and
 * UTF-16 forms share one implementation. A path the mapping refused ends there with the mapping's
 * own error code. Open reports errors through the thread's last error, CreateFolders through its
 * result.
 */
#include "platform/prefix/WindowsFile.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/prefix/HostErrors.h"
#include "platform/prefix/Prefix.h"
#include "platform/prefix/TextModeStream.h"
#include "platform/prefix/WindowsPath.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace veyra::platform {
namespace {

struct FileMode {
    std::string host;  // always binary: text mode is ours to do
    bool text = true;
    bool reading = false;
};

std::optional<FileMode> ParseMode(const char* mode)
{
    // strchr also finds the terminating null, so an empty mode needs its own test.
    if (mode == nullptr || mode[0] == '\0' || std::strchr("rwa", mode[0]) == nullptr) {
        return std::nullopt;
    }
    FileMode parsed;
    parsed.reading = mode[0] == 'r';
    bool update = false;
    bool exclusive = false;
    for (const char* letter = mode + 1; *letter != '\0'; ++letter) {
        switch (*letter) {
            case '+':
                update = true;
                break;
            case 'b':
                parsed.text = false;
                break;
            case 't':
                parsed.text = true;
                break;
            case 'x':
                if (mode[0] != 'w') {
                    return std::nullopt;
                }
                exclusive = true;
                break;
            default:
                return std::nullopt;
        }
    }
    // Checked only after the loop because a "b" may follow the "+": "r+b" is accepted, "r+" is
    // not.
    if (parsed.text && update) {
        return std::nullopt;
    }
    // The letters are put in one fixed order whatever order they came in: "wxb" becomes "wbx", and
    // "rt" becomes "rb".
    parsed.host = std::string(1, mode[0]) + (update ? "+" : "") + "b" + (exclusive ? "x" : "");
    return parsed;
}

std::FILE* Fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

std::FILE* Open(const HostPath& mapped, const char* mode)
{
    const std::optional<FileMode> parsed = ParseMode(mode);
    if (!parsed) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (mapped.error != ERROR_SUCCESS) {
        return Fail(mapped.error);
    }
    std::error_code ignored;
    // The host's fopen can open a folder for reading, so folders are turned away beforehand.
    if (std::filesystem::is_directory(mapped.path, ignored)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    std::FILE* binary = std::fopen(mapped.path.c_str(), parsed->host.c_str());
    if (binary == nullptr) {
        // errno is copied at once, before a later call can change it. ENOENT alone does not tell a
        // missing file from a missing folder above it, hence the separate look at the mapped path.
        const int error = errno;
        return Fail(error == ENOENT ? MissingPathError(mapped) : Win32ErrorFromErrno(error));
    }
    if (!parsed->text) {
        return binary;
    }
    std::FILE* text =
        OpenTextModeStream(binary, parsed->reading ? TextDirection::Read : TextDirection::Write);
    if (text == nullptr) {
        // A failed OpenTextModeStream leaves binary open, so it has to be closed here.
        std::fclose(binary);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return text;
}

DWORD CreateFolders(const HostPath& mapped)
{
    if (mapped.error != ERROR_SUCCESS) {
        return mapped.error;
    }
    std::error_code error;
    std::filesystem::create_directories(PrefixFolder(), error);
    if (error) {
        return Win32ErrorFromErrno(error.value());
    }
    // The walk starts at the prefix, so the drive's folder is itself a component: for C:\a\b it
    // visits drive_c, a and b, each made before the next is tried.
    std::filesystem::path folder = mapped.drive.parent_path();
    const std::filesystem::path below = mapped.path.lexically_relative(folder);
    for (auto component = below.begin(); component != below.end(); ++component) {
        folder /= *component;
        const bool last = std::next(component) == below.end();
        if (std::filesystem::is_directory(folder, error)) {
            continue;
        }
        if (std::filesystem::exists(folder, error)) {
            // Something other than a folder stands here. At the last component it holds the wanted
            // name; earlier, it blocks the way down.
            return last ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND;
        }
        // Another process may create the same folder at the same moment.
        std::error_code raced;
        // raced takes the second look's error, so that error still holds the reason the creation
        // failed.
        if (!std::filesystem::create_directory(folder, error) && error &&
            !std::filesystem::is_directory(folder, raced)) {
            return Win32ErrorFromErrno(error.value());
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace

std::FILE* OpenWindowsFile(std::string_view windowsPath, const char* mode)
{
    return Open(MapWindowsPath(windowsPath), mode);
}

std::FILE* OpenWindowsFile(std::u16string_view windowsPath, const char* mode)
{
    return Open(MapWindowsPath(windowsPath), mode);
}

DWORD CreateWindowsFolders(std::string_view windowsPath)
{
    return CreateFolders(MapWindowsPath(windowsPath));
}

DWORD CreateWindowsFolders(std::u16string_view windowsPath)
{
    return CreateFolders(MapWindowsPath(windowsPath));
}

}  // namespace veyra::platform
