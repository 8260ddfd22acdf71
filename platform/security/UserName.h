#pragma once
// The name of the user the process runs as.

#include "platform/com/WinTypes.h"

extern "C" {
// Writes the user's login name and a terminator into lpBuffer, whose size in
// characters *pcbBuffer gives, and sets *pcbBuffer to the characters written
// with the terminator. A buffer too small: FALSE with ERROR_INSUFFICIENT_BUFFER
// and the size needed in *pcbBuffer, nothing written. Null arguments:
// ERROR_INVALID_PARAMETER. A user the system cannot name: ERROR_NONE_MAPPED.
BOOL GetUserNameW(LPWSTR lpBuffer, DWORD* pcbBuffer);
}
