#include "platform/loader/SystemLibraries.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace veyra::platform {
namespace {

// The libraries whose functions this platform provides.
constexpr std::array<std::string_view, 16> kSystemLibraries = {
    "advapi32.dll", "combase.dll", "dbghelp.dll", "kernel32.dll", "kernelbase.dll", "mf.dll",
    "mfplat.dll",   "msvcrt.dll",  "ntdll.dll",   "ole32.dll",    "oleaut32.dll",   "psapi.dll",
    "rpcrt4.dll",   "shell32.dll", "shlwapi.dll", "ucrtbase.dll",
};
// The API sets ("api-ms-win-core-path-l1-1-0.dll") are served by the same libraries.
constexpr std::string_view kApiSetStart = "api-ms-win-";
constexpr std::string_view kSystemFolder = "c:\\windows\\system32\\";

const char kAnchor = 0;

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::replace(lower.begin(), lower.end(), '/', '\\');
    return lower;
}

}  // namespace

bool IsSystemLibrary(std::string_view name)
{
    std::string lower = Lower(name);
    if (lower.starts_with(kSystemFolder)) {
        lower.erase(0, kSystemFolder.size());
    }
    if (lower.find_first_of("\\:") != std::string::npos) {
        return false;
    }
    return lower.starts_with(kApiSetStart) ||
           std::find(kSystemLibraries.begin(), kSystemLibraries.end(), lower) !=
               kSystemLibraries.end();
}

void* OpenPlatformLibrary()
{
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) {
        return nullptr;
    }
    // Already loaded, since this code runs in it: only the reference is new.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace veyra::platform
