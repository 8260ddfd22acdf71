#pragma once
// The name of the user the calling thread acts for.

#include "platform/com/WinTypes.h"

extern "C" {
// The login name of the thread's identity: the impersonated client's user
// while the thread impersonates one, else the process's effective user; a
// user without an entry in the user database is named by its number. *pcbBuffer
// counts characters with the terminator, in and out; a short buffer gets
// ERROR_INSUFFICIENT_BUFFER with *pcbBuffer set to the size needed.
BOOL GetUserNameW(LPWSTR lpBuffer, DWORD* pcbBuffer);
}
