#pragma once
// Which module holds an address, and which file a module was loaded from.
// Module handles are those the loader (platform/loader/Loader.h) gives out;
// null stands for the program itself.

#include "platform/com/WinTypes.h"

#include <filesystem>
#include <optional>
#include <string>

#include <link.h>

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

extern "C" {
// Only the forms that find the module holding an address, lpModuleName being
// the address: GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS alone takes one more
// reference on it, which FreeLibrary drops (a library's code keeps itself
// loaded this way while a thread of its own runs); together with
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT it takes none. Any other form
// fails with ERROR_INVALID_PARAMETER; an address in no module with
// ERROR_MOD_NOT_FOUND.
BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);

// The Windows path of the module's file ("C:\Program Files\...\Veyra.dll").
// Returns the units written without the terminator. A buffer too small gets
// the path cut to nSize - 1 units and a terminator, the result is nSize and
// the last error ERROR_INSUFFICIENT_BUFFER. A handle of no loaded module gives
// 0 with ERROR_MOD_NOT_FOUND; a module whose file lies outside the prefix, for
// which no Windows path exists, 0 with ERROR_PATH_NOT_FOUND.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
}

namespace veyra::platform {

// The host's record of a loaded module (null: the program), or null when the
// handle names none.
const link_map* LoadedModule(HMODULE module);

// The host file a loaded module was loaded from.
std::optional<std::filesystem::path> LoadedModuleFile(const link_map* module);

// The Windows path of a host file in the prefix: <prefix>/drive_c/a/b is
// "C:\a\b". nullopt for a path outside the prefix's drives.
std::optional<std::u16string> WindowsPathOfHostFile(const std::filesystem::path& hostFile);

// The module-path calls' way of handing a path out: the units written without
// the terminator; a short buffer gets the path cut to size - 1 units and a
// terminator, the result size and ERROR_INSUFFICIENT_BUFFER; no buffer, 0 with
// ERROR_INSUFFICIENT_BUFFER.
DWORD CopyModulePath(const std::u16string& path, LPWSTR buffer, DWORD size);

}  // namespace veyra::platform
