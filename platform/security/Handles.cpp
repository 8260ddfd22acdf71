/*
 * Duplicates handles inside the current process, along one of two paths. A handle backed by an
 * object gets a new table entry sharing that object, while a handle backed by a descriptor gets a
 * duplicated descriptor. The current process's pseudo handle is first turned into a real process
 * object and then follows the object path.
 */
#include "platform/security/Handles.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/Process.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

bool IsCurrentProcess(HANDLE process)
{
    if (process == GetCurrentProcess()) {
        return true;
    }
    // A real handle on the own process counts as well as the pseudo handle. The cast gives null
    // for unknown handles and for objects of other kinds.
    const auto object = std::dynamic_pointer_cast<veyra::platform::ProcessObject>(
        veyra::platform::FindObjectHandle(process).object);
    return object != nullptr && object->IsCurrentProcess();
}

}  // namespace

extern "C" BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                                HANDLE hTargetProcessHandle, HANDLE* lpTargetHandle,
                                DWORD dwDesiredAccess, BOOL, DWORD dwOptions)
{
    using namespace veyra::platform;
    if (!IsCurrentProcess(hSourceProcessHandle) || !IsCurrentProcess(hTargetProcessHandle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HandleEntry source;
    if (hSourceHandle == GetCurrentProcess()) {
        DWORD error = ERROR_SUCCESS;
        source.object = CurrentProcessObject(error);
        // The pseudo handle carries no stored access, so DUPLICATE_SAME_ACCESS on it yields
        // PROCESS_ALL_ACCESS.
        source.access = PROCESS_ALL_ACCESS;
        if (source.object == nullptr) {
            SetLastError(error);
            return FALSE;
        }
    } else {
        source = FindObjectHandle(hSourceHandle);
        const int descriptor = DescriptorOfHandle(hSourceHandle);
        // Duplicated before the source may be closed below. The minimum of 1 keeps the copy from
        // landing on descriptor 0.
        const int copy = source.object == nullptr && descriptor >= 0
                             ? fcntl(descriptor, F_DUPFD_CLOEXEC, 1)
                             : -1;
        if ((dwOptions & DUPLICATE_CLOSE_SOURCE) != 0) {
            // source still holds a reference to the object, so it survives this close. The target
            // pointer is checked only afterwards, so that the source is closed even when that
            // check fails.
            CloseHandle(hSourceHandle);
        }
        if (copy >= 0) {
            if (lpTargetHandle == nullptr) {
                close(copy);
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            *lpTargetHandle = HandleFromDescriptor(copy);
            return TRUE;
        }
        if (source.object == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (lpTargetHandle == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD access = (dwOptions & DUPLICATE_SAME_ACCESS) != 0 ? source.access : dwDesiredAccess;
    *lpTargetHandle = AddObjectHandle(std::move(source.object), access);
    return TRUE;
}
