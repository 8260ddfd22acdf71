#pragma once
// The file-status query: GetFileAttributes on Windows paths inside the prefix.

#include "platform/com/WinTypes.h"

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

extern "C" {
// FILE_ATTRIBUTE_DIRECTORY for a folder; FILE_ATTRIBUTE_NORMAL for a file, or
// FILE_ATTRIBUTE_READONLY when its mode gives no one the right to write it.
// Read-only is a mark of the file, as on the platform, whoever asks: the
// superuser, who may write it anyway, sees it too. On failure
// INVALID_FILE_ATTRIBUTES and the thread's last error: ERROR_FILE_NOT_FOUND (2)
// for a missing file, ERROR_PATH_NOT_FOUND (3) when a folder on the way is
// missing, ERROR_BAD_NETPATH (53) for a network path, ERROR_INVALID_NAME (123)
// for a forbidden character, or the code of the host's failure.
DWORD GetFileAttributesA(LPCSTR lpFileName);
DWORD GetFileAttributesW(LPCWSTR lpFileName);
}
