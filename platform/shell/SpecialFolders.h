#pragma once
// The shell's special folders, by CSIDL.

#include "platform/com/WinTypes.h"
#include "platform/shell/WindowHandle.h"

constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

extern "C" {
// Writes "C:\Program Files" (CSIDL_PROGRAM_FILES) or "C:\Windows"
// (CSIDL_WINDOWS) to path, which holds MAX_PATH bytes, and returns TRUE; other
// folders are not kept by this machine and give FALSE. With create (or
// CSIDL_FLAG_CREATE) the folder is also created in the prefix, and FALSE with
// the thread's last error set means it could not be.
BOOL SHGetSpecialFolderPathA(HWND hwndOwner, LPSTR lpszPath, int csidl, BOOL fCreate);
}
