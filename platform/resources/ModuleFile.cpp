/*
 * Answers which loaded module an address or handle belongs to and what Windows path its file has.
 * A module handle here is the address of the host loader's link_map. GetModuleFileNameW runs the
 * whole path: LoadedModule checks the handle, LoadedModuleFile gives the host file,
 * WindowsPathOfHostFile translates it, and CopyModulePath fills the caller's buffer.
 * GetModuleHandleExW goes from an address to a handle.
 */
#include "platform/resources/ModuleFile.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/loader/ModuleReference.h"
#include "platform/prefix/Prefix.h"
#include "platform/text/Utf.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

namespace veyra::platform {
namespace {

// The head of the host loader's list of loaded objects: the program itself,
// which stays for the life of the process.
const link_map* ProgramModule()
{
    // Worked out once, on first use; a failure is kept as null too.
    static const link_map* const program = [] {
        void* handle = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
        link_map* map = nullptr;
        if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) {
            map = nullptr;
        }
        if (handle != nullptr) {
            // Drops only the reference taken above. The map stays valid because the program itself
            // is never unloaded.
            dlclose(handle);
        }
        return map;
    }();
    return program;
}

// Resolves symbolic links in the part of the path that exists. If that fails, the path is only
// tidied as text.
std::filesystem::path Canonical(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// A host file name that is not UTF-8 has no Windows name.
std::optional<std::u16string> Utf16(const std::string& text)
{
    if (!IsValidUtf8(text)) {
        return std::nullopt;
    }
    return Utf8ToUtf16(text);
}

struct HandleSearch {
    const link_map* program;
    const void* wanted;
    const link_map* found;
};

// Runs under the host loader's list lock, which keeps the list from changing
// while it is walked; the first call walks all of it and ends the iteration.
int FindHandle(dl_phdr_info*, std::size_t, void* data)
{
    auto* search = static_cast<HandleSearch*>(data);
    for (const link_map* map = search->program; map != nullptr; map = map->l_next) {
        // The wanted handle is only compared, never dereferenced, so a stale or made-up value
        // simply matches nothing.
        if (static_cast<const void*>(map) == search->wanted) {
            search->found = map;
            break;
        }
    }
    return 1;
}

}  // namespace

// The result is valid only while the module stays loaded, since the list lock is released before
// it is returned.
const link_map* LoadedModule(HMODULE module)
{
    const link_map* program = ProgramModule();
    if (module == nullptr || program == nullptr) {
        return program;
    }
    // A handle is trusted only once it is found among the loaded objects.
    HandleSearch search{program, module, nullptr};
    dl_iterate_phdr(FindHandle, &search);
    return search.found;
}

std::optional<std::filesystem::path> LoadedModuleFile(const link_map* module)
{
    if (module == nullptr) {
        return std::nullopt;
    }
    // The host loader leaves the program's own name empty, so its file is taken from the link the
    // kernel provides.
    if (module->l_name == nullptr || module->l_name[0] == '\0') {
        std::error_code error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            return std::nullopt;
        }
        return program;
    }
    return std::filesystem::path(module->l_name);
}

std::optional<std::u16string> WindowsPathOfHostFile(const std::filesystem::path& hostFile)
{
    // Both paths take the same form first; otherwise a link in either one would make them differ.
    const std::filesystem::path prefix = Canonical(PrefixFolder());
    const std::filesystem::path file = Canonical(std::filesystem::absolute(hostFile));
    // Compares whole components, so a prefix /p/x does not match /p/xy. With prefix /p and file
    // /p/drive_c/a/b, fileAt stops at drive_c.
    const auto [prefixEnd, fileAt] =
        std::mismatch(prefix.begin(), prefix.end(), file.begin(), file.end());
    // Either the file is not below the prefix, or it is the prefix folder itself.
    if (prefixEnd != prefix.end() || fileAt == file.end()) {
        return std::nullopt;
    }
    const std::string drive = fileAt->string();
    // Seven characters are "drive_" and one lowercase letter, which is checked before it is turned
    // into the uppercase drive letter.
    if (drive.size() != 7 || !drive.starts_with("drive_") || drive[6] < 'a' || drive[6] > 'z') {
        return std::nullopt;
    }
    std::string windows(1, static_cast<char>(drive[6] - 'a' + 'A'));
    windows += ":";
    auto component = std::next(fileAt);
    // The drive folder itself becomes "C:\", with the backslash that the loop would not add.
    if (component == file.end()) {
        windows += "\\";
    }
    for (; component != file.end(); ++component) {
        windows += "\\";
        windows += component->string();
    }
    return Utf16(windows);
}

DWORD CopyModulePath(const std::u16string& path, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equal lengths are too short as well, for lack of room for the terminator. With size 4,
    // "C:\a" is cut to "C:\" plus the terminator and the result is 4.
    if (path.size() >= size) {
        std::copy_n(path.begin(), size - 1, buffer);
        buffer[size - 1] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = u'\0';
    return static_cast<DWORD>(path.size());
}

}  // namespace veyra::platform

extern "C" BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule)
{
    if (phModule == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phModule = nullptr;
    // The flags are compared as a whole, so an additional flag such as
    // GET_MODULE_HANDLE_EX_FLAG_PIN makes the call fail.
    const bool counted = dwFlags == GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (!counted && dwFlags != (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Dl_info info{};
    void* object = nullptr;
    // lpModuleName is used as a plain address here and is not read as a string. With
    // RTLD_DL_LINKMAP, dladdr1 also stores the link_map of the object that holds it.
    if (lpModuleName == nullptr || dladdr1(lpModuleName, &info, &object, RTLD_DL_LINKMAP) == 0 ||
        object == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (!counted) {
        *phModule = static_cast<HMODULE>(object);
        return TRUE;
    }
    *phModule = veyra::platform::AddModuleReference(static_cast<const link_map*>(object));
    // No reference could be taken, so the caller gets no handle that it would later have to free.
    if (*phModule == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

extern "C" DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    const link_map* module = veyra::platform::LoadedModule(hModule);
    // A handle that names no module arrives here as null and yields no file, so both cases share
    // one error.
    const auto file = veyra::platform::LoadedModuleFile(module);
    if (!file) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const auto path = veyra::platform::WindowsPathOfHostFile(*file);
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return veyra::platform::CopyModulePath(*path, lpFilename, nSize);
}
