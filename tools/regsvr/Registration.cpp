/*
 * Carries out a parsed command line: it resolves the module's path, enters a COM apartment, loads
 * the module and calls the chosen exports one after another. The first step that fails ends the
 * run with its own exit code and a message; otherwise the message names the calls made. Text is
 * converted before COM starts, so bad input is refused without loading anything. The apartment and
 * the library are held by scope objects, so each return path releases what was acquired.
 */
#include "tools/regsvr/Registration.h"

#include "platform/com/Apartment.h"
#include "platform/com/HResult.h"
#include "platform/loader/Loader.h"
#include "platform/prefix/Prefix.h"
#include "platform/resources/ModuleFile.h"
#include "platform/text/Utf.h"
#include "tools/common/RegistryAdvice.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace veyra::regsvr {
namespace {

using RegistrationExport = HRESULT (*)();
using InstallExport = HRESULT (*)(BOOL install, LPCWSTR commandLine);

// Eleven characters hold "0x", eight digits and the terminator. The cast to unsigned prints a
// negative HRESULT as its bit pattern, so E_FAIL gives "0x80004005".
std::string Hex(HRESULT hr)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(hr));
    return text;
}

// The code in hexadecimal, and what it means where a person can act on it.
std::string Explained(HRESULT hr)
{
    std::string text = Hex(hr) + ".";
    if (tools::IsUnreadableRegistry(hr)) {
        text += "\n" + tools::DamagedRegistryAdvice();
    } else if (hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) {
        text += "\nThe specified module, or a library it needs, could not be found.";
    } else if (hr == HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)) {
        text +=
            "\nThe module, or a library it needs beside it, is not a valid library for this "
            "machine; it may be damaged.";
    }
    return text;
}

// Text for the module's path or its DllInstall command line; not UTF-8, it
// would name another file or say another thing.
std::optional<std::u16string> Wide(const std::string& text)
{
    if (!platform::IsValidUtf8(text)) {
        return std::nullopt;
    }
    return platform::Utf8ToUtf16(text);
}

// A host path (it starts with "/") names the file inside the prefix by its
// Windows path; anything else is a Windows path already.
std::optional<std::u16string> ModulePath(const std::string& module)
{
    if (module.starts_with('/')) {
        return platform::WindowsPathOfHostFile(module);
    }
    return Wide(module);
}

// Pairs CoInitializeEx with CoUninitialize on this thread. S_FALSE, meaning COM was already
// initialized here, also counts as success and needs its own CoUninitialize; a failed call must
// not be balanced. Copying is deleted because a second owner would uninitialize twice.
class Apartment {
public:
    Apartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~Apartment()
    {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

// Owns one reference to the loaded module. Addresses from GetProcAddress are valid only while this
// object lives, and a copy would free the same reference twice.
class Library {
public:
    explicit Library(const std::u16string& path) : module_(LoadLibraryW(path.c_str())) {}
    ~Library()
    {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

// The calls of one run, in their order.
struct Call {
    const char* exportName;
    bool isInstall;
};

// Builds the sequence from the flags: /i alone gives DllRegisterServer then DllInstall, /u /i
// gives the reverse with DllUnregisterServer, and /n /i leaves just DllInstall. The list would be
// empty for /n without /i, a combination that ParseCommandLine refuses.
std::vector<Call> CallsOf(const CommandLine& commandLine)
{
    std::vector<Call> calls;
    const Call registration{commandLine.unregister ? "DllUnregisterServer" : "DllRegisterServer",
                            false};
    const Call install{"DllInstall", true};
    if (commandLine.install && commandLine.unregister) {
        calls.push_back(install);
    }
    if (!commandLine.skipRegistration) {
        calls.push_back(registration);
    }
    if (commandLine.install && !commandLine.unregister) {
        calls.push_back(install);
    }
    return calls;
}

}  // namespace

Outcome Register(const CommandLine& commandLine)
{
    const std::optional<std::u16string> path = ModulePath(commandLine.module);
    if (!path) {
        return {kLoadFailed, "The module \"" + commandLine.module +
                                 "\" failed to load: it is not a file inside the prefix " +
                                 platform::PrefixFolder().string() + "."};
    }
    const std::string name = platform::Utf16ToUtf8(*path);
    // The converted text lives here until the function returns, because DllInstall receives a bare
    // pointer into it.
    std::optional<std::u16string> installCommandLine;
    if (commandLine.installCommandLine) {
        installCommandLine = Wide(*commandLine.installCommandLine);
        if (!installCommandLine) {
            return {kBadArguments, "The /i command line is not UTF-8."};
        }
    }

    // Must be declared before the library: destruction runs in reverse order, so the module is
    // freed while COM is still initialized on this thread.
    const Apartment apartment;
    if (FAILED(apartment.Result())) {
        return {kComFailed,
                "CoInitializeEx failed with error code " + Hex(apartment.Result()) + "."};
    }
    const Library library(*path);
    if (library.Get() == nullptr) {
        return {kLoadFailed, "The module \"" + name + "\" failed to load.\nLoadLibrary failed " +
                                 "with error code " +
                                 Explained(HRESULT_FROM_WIN32(GetLastError()))};
    }

    std::string done;
    // Each export is looked up just before its call, so a missing second one is noticed after the
    // first has run. Calls already made are not undone.
    for (const Call& call : CallsOf(commandLine)) {
        const FARPROC address = GetProcAddress(library.Get(), call.exportName);
        if (address == nullptr) {
            return {kEntryPointMissing, "The module \"" + name +
                                            "\" was loaded but the entry-point " + call.exportName +
                                            " was not found (error code " +
                                            Hex(HRESULT_FROM_WIN32(GetLastError())) + ")."};
        }
        // DllInstall takes TRUE to install and FALSE to uninstall. The command line is null when
        // none was given, and an empty string for "/i:".
        const HRESULT hr = call.isInstall
                               ? reinterpret_cast<InstallExport>(address)(
                                     commandLine.unregister ? FALSE : TRUE,
                                     installCommandLine ? installCommandLine->c_str() : nullptr)
                               : reinterpret_cast<RegistrationExport>(address)();
        // Tests for failure rather than for S_OK, so S_FALSE counts as done.
        if (FAILED(hr)) {
            return {kCallFailed, "The module \"" + name + "\" was loaded but the call to " +
                                     call.exportName + " failed with error code " + Explained(hr)};
        }
        // Joins the names for the final message, for example "DllRegisterServer and DllInstall".
        done += done.empty() ? call.exportName : std::string(" and ") + call.exportName;
    }
    return {kSucceeded, done + " in " + name + " succeeded."};
}

}  // namespace veyra::regsvr
