#include "platform/loader/Loader.h"

#include "platform/com/HResult.h"
#include "platform/loader/LibraryImage.h"
#include "platform/loader/ModuleReference.h"
#include "platform/loader/SystemLibraries.h"
#include "platform/prefix/WindowsPath.h"
#include "platform/text/Utf.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The handles LoadLibrary gave out, with the references each still holds, so
// that a stale or foreign handle is refused instead of reaching the host's loader.
class ModuleTable {
public:
    void add(void* handle)
    {
        const std::lock_guard lock(mutex_);
        ++references_[handle];
    }
    bool contains(void* handle) const
    {
        const std::lock_guard lock(mutex_);
        return references_.contains(handle);
    }
    bool release(void* handle)
    {
        const std::lock_guard lock(mutex_);
        const auto found = references_.find(handle);
        if (found == references_.end()) {
            return false;
        }
        if (--found->second == 0) {
            references_.erase(found);
        }
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<void*, std::size_t> references_;
};

// Never destroyed: libraries are freed by static destructors of other libraries too.
ModuleTable& Modules()
{
    static ModuleTable* const modules = new ModuleTable;
    return *modules;
}

HMODULE Fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// The platform's rule: a last component without a dot gets ".dll"; a trailing
// dot says the name has no extension and is dropped.
std::string WithDefaultExtension(std::string_view name)
{
    const std::size_t start = name.find_last_of("\\/:");
    const std::string_view last = start == std::string_view::npos ? name : name.substr(start + 1);
    std::string result(name);
    if (last.find('.') == std::string_view::npos) {
        result += ".dll";
    } else if (last.ends_with('.')) {
        result.pop_back();
    }
    return result;
}

bool HasFolder(std::string_view name)
{
    return name.find_first_of("\\/:") != std::string_view::npos;
}

HMODULE Registered(void* handle)
{
    Modules().add(handle);
    return static_cast<HMODULE>(handle);
}

DWORD DlopenError()
{
    const char* text = dlerror();
    // Every file was found, but a function the library imports is in none of them.
    if (text != nullptr && std::strstr(text, "undefined symbol") != nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    return ERROR_MOD_NOT_FOUND;
}

HMODULE Load(std::string_view requested)
{
    const std::string name = WithDefaultExtension(requested);
    if (veyra::platform::IsSystemLibrary(name)) {
        void* platform = veyra::platform::OpenPlatformLibrary();
        return platform == nullptr ? Fail(ERROR_MOD_NOT_FOUND) : Registered(platform);
    }
    // No search path: a library that is not the system's is found by its full path only.
    if (!HasFolder(name)) {
        return Fail(ERROR_MOD_NOT_FOUND);
    }
    const veyra::platform::HostPath mapped = veyra::platform::MapWindowsPath(name);
    if (mapped.error == ERROR_PATH_NOT_FOUND || mapped.error == ERROR_FILE_NOT_FOUND) {
        return Fail(ERROR_MOD_NOT_FOUND);
    }
    if (mapped.error != ERROR_SUCCESS) {
        return Fail(mapped.error);
    }
    if (const DWORD error = veyra::platform::CheckLibraryImage(mapped.path);
        error != ERROR_SUCCESS) {
        return Fail(error);
    }
    void* handle = dlopen(mapped.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle == nullptr ? Fail(DlopenError()) : Registered(handle);
}

// The object of the host's loader that holds an address.
const link_map* ObjectOf(const void* address)
{
    Dl_info info{};
    void* object = nullptr;
    if (dladdr1(address, &info, &object, RTLD_DL_LINKMAP) == 0) {
        return nullptr;
    }
    return static_cast<const link_map*>(object);
}

}  // namespace

extern "C" HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    if (lpLibFileName == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return Load(lpLibFileName);
}

extern "C" HMODULE LoadLibraryW(LPCWSTR lpLibFileName)
{
    if (lpLibFileName == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // A replaced character would name another file.
    const std::u16string_view name(lpLibFileName);
    if (!veyra::platform::IsValidUtf16(name)) {
        return Fail(ERROR_INVALID_NAME);
    }
    return Load(veyra::platform::Utf16ToUtf8(name));
}

extern "C" FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (hModule == nullptr || !Modules().contains(hModule)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Names below 0x10000 are ordinals, which libraries here do not have.
    if (reinterpret_cast<std::uintptr_t>(lpProcName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* address = dlsym(hModule, lpProcName);
    // dlsym also searches the library's dependencies; an export is the library's own.
    link_map* own = nullptr;
    if (address == nullptr || dlinfo(hModule, RTLD_DI_LINKMAP, &own) != 0 ||
        ObjectOf(address) != own) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

extern "C" BOOL FreeLibrary(HMODULE hLibModule)
{
    if (hLibModule == nullptr || !Modules().release(hLibModule)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // Outside the table's lock: the library's destructors may load or free others.
    dlclose(hLibModule);
    return TRUE;
}

namespace veyra::platform {

HMODULE AddModuleReference(const link_map* module)
{
    if (module == nullptr) {
        return nullptr;
    }
    // The program's own entry has no name; its handle is dlopen's for null.
    const bool program = module->l_name == nullptr || module->l_name[0] == '\0';
    void* handle = dlopen(program ? nullptr : module->l_name, RTLD_NOW | RTLD_NOLOAD);
    return handle == nullptr ? nullptr : Registered(handle);
}

}  // namespace veyra::platform
