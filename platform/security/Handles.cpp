#include "platform/security/Handles.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/Process.h"

#include <mutex>
#include <unordered_map>

namespace veyra::platform {
namespace {

// Handle values step by 4 as the platform's do, so that 0 and -1 never occur.
class HandleTable {
public:
    HANDLE Add(std::shared_ptr<KernelObject> object, DWORD access)
    {
        const std::lock_guard lock(mutex_);
        next_ += 4;
        entries_.emplace(next_, HandleEntry{std::move(object), access});
        return reinterpret_cast<HANDLE>(next_);
    }

    HandleEntry Find(HANDLE handle)
    {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
        return found == entries_.end() ? HandleEntry{} : found->second;
    }

    // The object is released outside the lock: its destructor may close files.
    bool Remove(HANDLE handle)
    {
        HandleEntry removed;
        {
            const std::lock_guard lock(mutex_);
            const auto found = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
            if (found == entries_.end()) {
                return false;
            }
            removed = std::move(found->second);
            entries_.erase(found);
        }
        return true;
    }

private:
    std::mutex mutex_;
    ULONG_PTR next_ = 0;
    std::unordered_map<ULONG_PTR, HandleEntry> entries_;
};

HandleTable& Table()
{
    // Never destroyed: handles may still be closed while the process exits.
    static HandleTable* const table = new HandleTable;
    return *table;
}

bool IsCurrentProcess(HANDLE process)
{
    if (process == GetCurrentProcess()) {
        return true;
    }
    const auto object = std::dynamic_pointer_cast<ProcessObject>(FindObjectHandle(process).object);
    return object != nullptr && object->IsCurrentProcess();
}

}  // namespace

HANDLE AddObjectHandle(std::shared_ptr<KernelObject> object, DWORD access)
{
    return Table().Add(std::move(object), access);
}

HandleEntry FindObjectHandle(HANDLE handle)
{
    return Table().Find(handle);
}

}  // namespace veyra::platform

extern "C" HANDLE GetCurrentProcess()
{
    return INVALID_HANDLE_VALUE;
}

extern "C" BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == GetCurrentProcess()) {
        return TRUE;
    }
    if (!veyra::platform::Table().Remove(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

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
        source.access = PROCESS_ALL_ACCESS;
        if (source.object == nullptr) {
            SetLastError(error);
            return FALSE;
        }
    } else {
        source = FindObjectHandle(hSourceHandle);
        if ((dwOptions & DUPLICATE_CLOSE_SOURCE) != 0) {
            CloseHandle(hSourceHandle);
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
