#include "platform/com/Handle.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

extern "C" HANDLE GetCurrentProcess()
{
    return INVALID_HANDLE_VALUE;
}

extern "C" BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == GetCurrentProcess()) {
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

}  // namespace veyra::platform
