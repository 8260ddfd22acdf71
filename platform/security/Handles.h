#pragma once
// Kernel object handles of the process: the platform's process and token
// handles, closed with CloseHandle and copied with DuplicateHandle.

#include "platform/com/WinTypes.h"

#include <memory>

// The value every handle-returning call uses for "no handle"; also the pseudo
// handle of the current process, as on the platform.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x00000001;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002;

extern "C" {
// The pseudo handle of the current process (-1): never closed, valid in every
// call that takes a process handle, with all access.
HANDLE GetCurrentProcess();

// FALSE with ERROR_INVALID_HANDLE for a value that is no open handle. The
// pseudo handle is accepted and stays valid.
BOOL CloseHandle(HANDLE hObject);

// Only within the current process: both process handles must stand for it
// (ERROR_INVALID_HANDLE otherwise). The copy gets dwDesiredAccess, or the
// source's access with DUPLICATE_SAME_ACCESS; DUPLICATE_CLOSE_SOURCE closes the
// source also when the copy fails, as the platform does. Duplicating the
// current process's pseudo handle gives a real handle on the process.
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     HANDLE* lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                     DWORD dwOptions);
}

namespace veyra::platform {

// What a handle stands for. Objects are shared: a duplicate refers to the same
// object, which lives until its last handle is closed.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// A new handle on `object` with `access`. Never 0 or -1.
HANDLE AddObjectHandle(std::shared_ptr<KernelObject> object, DWORD access);

struct HandleEntry {
    std::shared_ptr<KernelObject> object;
    DWORD access = 0;
};

// The entry of an open handle; an empty object for a value that is none. The
// pseudo handle of the current process is not in the table.
HandleEntry FindObjectHandle(HANDLE handle);

}  // namespace veyra::platform
