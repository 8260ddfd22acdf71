#pragma once
// Host (errno) failures of file-system calls as the Windows codes callers test.

#include "platform/com/WinTypes.h"
#include "platform/prefix/WindowsPath.h"

namespace veyra::platform {

// The Windows code of a host errno value; ERROR_GEN_FAILURE for one Windows has no word for.
DWORD Win32ErrorFromErrno(int error);

// The code for a mapped path the host says is missing (ENOENT): ERROR_FILE_NOT_FOUND
// when its folder exists, else ERROR_PATH_NOT_FOUND, as for a missing drive.
DWORD MissingPathError(const HostPath& mapped);
// The same without allocating.
DWORD MissingPathError(const MappedPath& mapped);

}  // namespace veyra::platform
