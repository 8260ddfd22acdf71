/*
 * Keeps the settings record in a file, as raw bytes or as JSON text from packSettings, and tells
 * whether a path holds anything. Files stay open only for the length of a call. Reading and
 * writing pass over failures silently, whereas the existence query throws on errors it does not
 * expect.
 */
#include "settings/SettingsFile.h"

#include "install/InstallFolder.h"
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/prefix/FileAttributes.h"
#include "platform/prefix/WindowsFile.h"
#include "settings/SettingsJson.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::string SettingsFilePath;

namespace {

constexpr long kRecordSize = sizeof(DmftSettings);

// The failures of the status query that mean the path holds nothing.
bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_NAME;
}

}  // namespace

std::string GetSettingsFilePath()
{
    static const std::string path = GetInstallFolder() + "settings.dat";
    return path;
}

bool SettingsFileExists(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    // Taken directly after the failed query, before another call can overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    if (IsNotFound(error)) {
        return false;
    }
    throw std::filesystem::filesystem_error(
        "exists", path, std::error_code(static_cast<int>(error), std::system_category()));
}

void ReadSettingsFile(const std::string& path, DmftSettings& settings)
{
    const veyra::platform::UniqueFile file(veyra::platform::OpenWindowsFile(path, "rb"));
    // The position at the end is the file's size, so 111 or 113 bytes are turned away; the second
    // seek rewinds, without which fread would find nothing left.
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0 ||
        std::ftell(file.get()) != kRecordSize || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return;
    }
    DmftSettings read;
    if (std::fread(&read, 1, sizeof(read), file.get()) == sizeof(read)) {
        settings = read;
    }
}

void WriteSettingsFile(const std::string& path, const DmftSettings* settings)
{
    const veyra::platform::UniqueFile file(veyra::platform::OpenWindowsFile(path, "wb"));
    if (file) {
        std::fwrite(settings, 1, sizeof(*settings), file.get());
    }
}

void WriteSettingsJsonFile(const std::string& path, const DmftSettings& settings)
{
    std::string text;
    // The text is finished before the file is opened, so an exception while packing leaves the old
    // file intact.
    packSettings(settings, text);
    // Text mode writes every LF of the text as CR LF.
    const veyra::platform::UniqueFile file(veyra::platform::OpenWindowsFile(path, "w"));
    if (file) {
        std::fwrite(text.data(), 1, text.size(), file.get());
    }
}
