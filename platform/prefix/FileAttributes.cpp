/*
 * Answers attribute queries from the host's stat. The narrow and wide entry points reject null,
 * map the name to a host path and share one routine for the rest. That routine passes on a mapping
 * failure before it asks the file system anything.
 */
#include "platform/prefix/FileAttributes.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/prefix/HostErrors.h"
#include "platform/prefix/WindowsPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

DWORD Fail(DWORD error)
{
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
}

DWORD AttributesOf(const veyra::platform::HostPath& mapped)
{
    if (mapped.error != ERROR_SUCCESS) {
        return Fail(mapped.error);
    }
    const std::string host = mapped.path.string();
    struct stat status {};
    // stat follows symbolic links, so the answer describes the target, and a dangling link counts
    // as missing.
    if (stat(host.c_str(), &status) != 0) {
        const int error = errno;
        return Fail(error == ENOENT ? veyra::platform::MissingPathError(mapped)
                                    : veyra::platform::Win32ErrorFromErrno(error));
    }
    // Decided before the write bits are looked at, so a folder without them is not reported as
    // read-only.
    if (S_ISDIR(status.st_mode)) {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    // One write bit of the three is enough: mode 0644 is normal, 0444 read-only.
    const bool writable = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return writable ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

}  // namespace

extern "C" DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    if (lpFileName == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return AttributesOf(veyra::platform::MapWindowsPath(std::string_view(lpFileName)));
}

extern "C" DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    if (lpFileName == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return AttributesOf(veyra::platform::MapWindowsPath(std::u16string_view(lpFileName)));
}
