#pragma once
// Kernel object handles. A handle of this platform is a host file descriptor
// (never 0: a descriptor 0 is moved up before it is handed out), so every
// facility's handles close the same way. There is no table behind them:
// handing one out and closing it are system calls only, with no allocation or
// lock, as a fatal-signal handler needs for its dump file.

#include "platform/com/WinTypes.h"

// The platform's failure value of CreateFileW and friends.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

extern "C" {
// The pseudo handle (-1) that stands for the calling process in every call
// that takes a process handle. It needs no closing.
HANDLE GetCurrentProcess();

// Closes a handle. TRUE for the current-process pseudo handle, which stays
// valid; FALSE with ERROR_INVALID_HANDLE for null or a handle that is not open.
BOOL CloseHandle(HANDLE hObject);
}

namespace veyra::platform {

// The handle of an open descriptor, which it takes over: a descriptor 0 is
// moved to a higher number first. INVALID_HANDLE_VALUE for a negative one, or
// when no other number is free (the descriptor is closed then).
HANDLE HandleFromDescriptor(int descriptor);

// The descriptor a handle stands for; -1 for null, INVALID_HANDLE_VALUE and
// values that cannot be descriptors.
int DescriptorOfHandle(HANDLE handle);

}  // namespace veyra::platform
