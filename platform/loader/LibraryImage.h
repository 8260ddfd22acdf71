#pragma once
// Whether a host file holds a library this process could load.

#include "platform/com/WinTypes.h"

#include <filesystem>

namespace veyra::platform {

// ERROR_SUCCESS for an ELF shared object of this process's class, byte order and
// machine; ERROR_BAD_EXE_FORMAT for any other file; ERROR_MOD_NOT_FOUND for a
// missing one, ERROR_ACCESS_DENIED for a folder or an unreadable file.
DWORD CheckLibraryImage(const std::filesystem::path& file);

}  // namespace veyra::platform
