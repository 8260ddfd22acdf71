/*
 * Opens host files under Windows rules: access and disposition become open flags, the name becomes
 * a host path, and the descriptor becomes a handle. Arguments are checked before the path is
 * mapped, and the path before the file is touched. Each failure goes through one helper that sets
 * the last error and returns the invalid handle.
 */
#include "platform/prefix/CreateFile.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/prefix/HostErrors.h"
#include "platform/prefix/WindowsPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace veyra::platform {
namespace {

// Returns no flags for a request the caller must reject, which keeps bad arguments apart from host
// failures.
std::optional<int> OpenFlags(DWORD access, DWORD disposition)
{
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    if (!read && !write) {
        return std::nullopt;
    }
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW:
            // O_EXCL makes the existence check and the creation one atomic step in the host; an
            // existing file fails with EEXIST.
            return flags | O_CREAT | O_EXCL;
        case CREATE_ALWAYS:
            return flags | O_CREAT | O_TRUNC;
        case OPEN_EXISTING:
            return flags;
        case OPEN_ALWAYS:
            return flags | O_CREAT;
        case TRUNCATE_EXISTING:
            // Truncating changes the file, so a request without write access is refused.
            return write ? std::optional<int>(flags | O_TRUNC) : std::nullopt;
        default:
            return std::nullopt;
    }
}

HANDLE Fail(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace veyra::platform

extern "C" HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                              SECURITY_ATTRIBUTES* /*lpSecurityAttributes*/,
                              DWORD dwCreationDisposition, DWORD /*dwFlagsAndAttributes*/,
                              HANDLE hTemplateFile)
{
    using namespace veyra::platform;
    const std::optional<int> flags = OpenFlags(dwDesiredAccess, dwCreationDisposition);
    if (lpFileName == nullptr || !flags || hTemplateFile != nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // As on the platform, where this is a system call, nothing here allocates or
    // takes a lock: a fatal-signal handler opens its dump file with it.
    MappedPath mapped;
    if (MapWindowsPathInto(std::u16string_view(lpFileName), mapped) != ERROR_SUCCESS) {
        return Fail(mapped.error);
    }
    // This must come before open, which may create the file and so hide whether it was there.
    struct stat before {};
    const bool existed = ::stat(mapped.path.CString(), &before) == 0;
    // The host would open a folder for reading, so folders are turned away here.
    if (existed && S_ISDIR(before.st_mode)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    const int descriptor = ::open(mapped.path.CString(), *flags, 0666);
    if (descriptor < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        return Fail(error == ENOENT ? MissingPathError(mapped) : Win32ErrorFromErrno(error));
    }
    const HANDLE handle = HandleFromDescriptor(descriptor);
    if (handle == INVALID_HANDLE_VALUE) {
        return Fail(ERROR_TOO_MANY_OPEN_FILES);
    }
    const bool reportsExisting =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
