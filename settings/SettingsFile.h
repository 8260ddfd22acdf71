#pragma once
// The settings file "settings.dat" in the install folder: the raw 112-byte
// record, or the record's JSON text. The registry value is the store in use;
// the file is a facility kept beside it.

#include "veyra/DmftSettings.h"

#include <string>

// The path CMft0::LoadSettingsFile used last; written by it alone.
extern std::string SettingsFilePath;

// The install folder followed by "settings.dat", a Windows path; computed once per process.
std::string GetSettingsFilePath();

// Whether anything stands at the Windows path. Throws std::filesystem::filesystem_error
// when the status query fails for another cause than the path holding nothing.
bool SettingsFileExists(const std::string& path);

// Replaces settings with the file's bytes when it holds exactly one whole
// record; a file of any other size, or one that cannot be read, changes nothing.
void ReadSettingsFile(const std::string& path, DmftSettings& settings);

// Replaces the file at the Windows path with the record's 112 bytes. A file
// that cannot be opened or written is not reported.
void WriteSettingsFile(const std::string& path, const DmftSettings* settings);

// Replaces the file at the Windows path with the record's JSON text, every line
// ending in CR LF and none after the closing brace. Failures are not reported.
void WriteSettingsJsonFile(const std::string& path, const DmftSettings& settings);
