#pragma once
// CreateFileW: files by their Windows paths (WindowsPath.h) as handles
// (platform/com/Handle.h), which CloseHandle closes.

#include "platform/com/Handle.h"
#include "platform/com/WinTypes.h"

struct SECURITY_ATTRIBUTES;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

extern "C" {
// Opens or creates a file for GENERIC_READ and/or GENERIC_WRITE as the
// disposition says, and returns its handle; INVALID_HANDLE_VALUE with the last
// error on failure. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed
// with ERROR_ALREADY_EXISTS as the last error, else it is ERROR_SUCCESS.
// Failures: ERROR_FILE_EXISTS (CREATE_NEW on an existing file),
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file or folder,
// ERROR_ACCESS_DENIED (also for a folder), the path mapping's codes, and
// ERROR_INVALID_PARAMETER for no access, an unknown disposition, a template
// handle or null. The host has no mandatory file locks, so the share mode is
// accepted but not enforced; security attributes and the other attribute
// flags have no meaning here and are ignored.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   SECURITY_ATTRIBUTES* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
}
