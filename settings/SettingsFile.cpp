#include "settings/SettingsFile.h"

#include "diagnostics/Log.h"
#include "install/InstallFolder.h"
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/prefix/FileAttributes.h"
#include "platform/prefix/WindowsFile.h"
#include "settings/SettingsJson.h"
#include "transform/Mft0.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

using veyra::Severity;

std::string SettingsFilePath;

namespace {

constexpr long kRecordSize = sizeof(DmftSettings);

// The failures of the status query that mean the path holds nothing.
bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_NAME;
}

// Whether anything stands at the Windows path; throws when that cannot be told.
bool PathExists(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    if (IsNotFound(error)) {
        return false;
    }
    throw std::filesystem::filesystem_error(
        "exists", path, std::error_code(static_cast<int>(error), std::system_category()));
}

// Replaces settings with the file's bytes when it holds exactly one whole
// record; a file of any other size, or one that cannot be read, changes nothing.
void ReadSettingsFile(const std::string& path, DmftSettings& settings)
{
    const veyra::platform::UniqueFile file(veyra::platform::OpenWindowsFile(path, "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0 ||
        std::ftell(file.get()) != kRecordSize || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return;
    }
    DmftSettings read;
    if (std::fread(&read, 1, sizeof(read), file.get()) == sizeof(read)) {
        settings = read;
    }
}

}  // namespace

std::string GetSettingsFilePath()
{
    static const std::string path = GetInstallFolder() + "settings.dat";
    return path;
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
    packSettings(settings, text);
    // Text mode writes every LF of the text as CR LF.
    const veyra::platform::UniqueFile file(veyra::platform::OpenWindowsFile(path, "w"));
    if (file) {
        std::fwrite(text.data(), 1, text.size(), file.get());
    }
}

void CMft0::LoadSettingsFile()
{
    DmftSettings settings;
    const std::string path = GetSettingsFilePath();
    SettingsFilePath = path;
    VEYRA_LOG(Severity::Info) << "Settings Path:" << path;

    if (PathExists(path)) {
        ReadSettingsFile(path, settings);
    } else {
        WriteSettingsFile(path, &settings);
    }
    SetSettingsFromStructure(settings);
}
