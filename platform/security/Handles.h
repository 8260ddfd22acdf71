#pragma once
// Copies of handles within the process (the handles themselves are
// platform/com/Handle.h's).

#include "platform/com/Handle.h"
#include "platform/com/WinTypes.h"

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x00000001;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002;

extern "C" {
// Only within the current process: both process handles must stand for it
// (ERROR_INVALID_HANDLE otherwise). A copy of an object's handle refers to the
// same object with dwDesiredAccess, or the source's access with
// DUPLICATE_SAME_ACCESS; a copy of a descriptor's handle is a new descriptor
// of the same open file. DUPLICATE_CLOSE_SOURCE closes the source also when
// the copy fails, as the platform does. Duplicating the current process's
// pseudo handle gives a real handle on the process.
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     HANDLE* lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                     DWORD dwOptions);
}
