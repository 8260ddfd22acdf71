#pragma once
// Kernel object handles, closed the same way whatever they stand for. A
// handle of this platform is either a host file descriptor (never 0: a
// descriptor 0 is moved up before it is handed out), or, above the range of
// descriptors, an entry of the process's table of kernel objects (processes
// and tokens), which keeps the object and the access the handle grants.

#include "platform/com/WinTypes.h"

#include <memory>

// The platform's failure value of CreateFileW and friends.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

extern "C" {
// The pseudo handle (-1) that stands for the calling process in every call
// that takes a process handle. It needs no closing.
HANDLE GetCurrentProcess();

// Closes a handle: the descriptor, or the table's entry (the object goes with
// its last handle). TRUE for the current-process pseudo handle, which stays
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

// What a handle of the object table stands for. A duplicate refers to the same
// object, which lives until its last handle is closed.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// A new handle on `object` with `access`; never 0, -1 or a descriptor's value.
HANDLE AddObjectHandle(std::shared_ptr<KernelObject> object, DWORD access);

struct HandleEntry {
    std::shared_ptr<KernelObject> object;
    DWORD access = 0;
};

// The entry of an open handle of the table; an empty object for any other
// value (the pseudo handle of the current process included).
HandleEntry FindObjectHandle(HANDLE handle);

}  // namespace veyra::platform
