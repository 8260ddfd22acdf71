#pragma once
// The calling thread's last Win32 error, as SetLastError left it.

#include "platform/com/WinTypes.h"

extern "C" {
// Each thread has its own value, 0 (ERROR_SUCCESS) until the thread sets one.
DWORD GetLastError();
void SetLastError(DWORD error);
}
