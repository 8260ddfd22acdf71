/*
 * Turns host failures into Windows codes. A switch handles errno values by themselves, but ENOENT
 * does not say whether the file or its folder is missing, so a second lookup asks the host about
 * the parent folder. Its two public overloads pull the same path and drive length out of either
 * kind of mapped path.
 */
#include "platform/prefix/HostErrors.h"

#include "platform/com/HResult.h"

#include <sys/stat.h>

#include <cerrno>

namespace veyra::platform {

DWORD Win32ErrorFromErrno(int error)
{
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        // A component used as a folder is not one, so the fault lies in the path, not in the final
        // name.
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EIO:
            return ERROR_IO_DEVICE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

namespace {

DWORD MissingPathError(std::string_view path, std::size_t driveSize)
{
    // Nothing follows the drive's own folder here, so the drive itself is missing.
    if (path.size() <= driveSize) {
        return ERROR_PATH_NOT_FOUND;
    }
    // Fixed storage keeps this free of allocation, which the MappedPath overload promises.
    HostPathText folder;
    struct stat status {};
    // For "/p/a/b.txt" this checks "/p/a". A parent that does not fit the storage is reported as a
    // missing path.
    const bool inFolder = folder.Assign(path.substr(0, path.rfind('/'))) &&
                          ::stat(folder.CString(), &status) == 0 && S_ISDIR(status.st_mode);
    return inFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace

DWORD MissingPathError(const HostPath& mapped)
{
    return MissingPathError(mapped.path.native(), mapped.drive.native().size());
}

DWORD MissingPathError(const MappedPath& mapped)
{
    return MissingPathError(mapped.path.View(), mapped.driveSize);
}

}  // namespace veyra::platform
