#pragma once
// Thread identity and sleeping.

#include "platform/com/WinTypes.h"

extern "C" {
// The kernel's id of the calling thread: the same number the log records show.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);
}
