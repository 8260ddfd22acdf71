#pragma once
// Opening files and creating folders by their Windows paths.

#include "platform/com/WinTypes.h"

#include <cstdio>
#include <memory>
#include <string_view>

namespace veyra::platform {

// fopen of a Windows path (WindowsPath.h) with the C library's modes as the
// platform's C runtime reads them: "r", "w" or "a", then any of "+", "b"
// (binary), "t" (text, the default) and, with "w", "x" (fail when the file
// exists). A text stream writes every LF as CR LF and reads CR LF as LF; it is
// read-only or write-only ("+" is refused) and cannot seek. A folder cannot be
// opened. On failure returns null and sets the thread's last error to the
// Windows code (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_FILE_EXISTS, ERROR_INVALID_PARAMETER for a bad mode, the mapping's codes).
std::FILE* OpenWindowsFile(std::string_view windowsPath, const char* mode);
std::FILE* OpenWindowsFile(std::u16string_view windowsPath, const char* mode);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Creates the folder of a Windows path and every missing folder above it (the
// drive's own folder included). ERROR_SUCCESS when the folder exists at the
// end; ERROR_ALREADY_EXISTS when a file stands at its place, ERROR_PATH_NOT_FOUND
// when a file stands on the way, else the mapping's or the host's code.
DWORD CreateWindowsFolders(std::string_view windowsPath);
DWORD CreateWindowsFolders(std::u16string_view windowsPath);

}  // namespace veyra::platform
