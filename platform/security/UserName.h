#pragma once
// The name of the user the calling thread acts for.

#include "platform/com/WinTypes.h"

extern "C" {
// Writes the login name of the thread's identity and a terminator into
// lpBuffer, whose size in characters *pcbBuffer gives, and sets *pcbBuffer to
// the characters written with the terminator. The identity is the impersonated
// client's user while the thread impersonates one
// (platform/security/ClientIdentity.h), else the process's effective user. A
// buffer too small: FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed in
// *pcbBuffer, nothing written. Null arguments: ERROR_INVALID_PARAMETER. A user
// the system cannot name: ERROR_NONE_MAPPED.
BOOL GetUserNameW(LPWSTR lpBuffer, DWORD* pcbBuffer);
}
