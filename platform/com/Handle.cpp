#include "platform/com/Handle.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <unordered_map>

namespace veyra::platform {
namespace {

// Values step by 4 from above the largest descriptor, so that an object's
// handle is never 0, -1 or a descriptor.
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

    // The object is released outside the lock: its destructor closes files.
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
    ULONG_PTR next_ = static_cast<ULONG_PTR>(INT_MAX) + 1;
    std::unordered_map<ULONG_PTR, HandleEntry> entries_;
};

HandleTable& Table()
{
    // Never destroyed: handles may still be closed while the process exits.
    static HandleTable* const table = new HandleTable;
    return *table;
}

}  // namespace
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
    if (veyra::platform::Table().Remove(hObject)) {
        return TRUE;
    }
    const int descriptor = veyra::platform::DescriptorOfHandle(hObject);
    if (descriptor < 0 || ::close(descriptor) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace veyra::platform {

HANDLE HandleFromDescriptor(int descriptor)
{
    if (descriptor < 0) {
        return INVALID_HANDLE_VALUE;
    }
    if (descriptor == 0) {
        // 0 would read as a null handle, which callers take for a failure.
        const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 1);
        ::close(descriptor);
        if (moved < 0) {
            return INVALID_HANDLE_VALUE;
        }
        descriptor = moved;
    }
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(descriptor));
}

int DescriptorOfHandle(HANDLE handle)
{
    const auto value = reinterpret_cast<LONG_PTR>(handle);
    if (value <= 0 || value > INT_MAX) {
        return -1;
    }
    return static_cast<int>(value);
}

HANDLE AddObjectHandle(std::shared_ptr<KernelObject> object, DWORD access)
{
    return Table().Add(std::move(object), access);
}

HandleEntry FindObjectHandle(HANDLE handle)
{
    return Table().Find(handle);
}

}  // namespace veyra::platform
