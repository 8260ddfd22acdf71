#include "diagnostics/MiniDump.h"

#include "diagnostics/Log.h"
#include "diagnostics/SignalSafeLog.h"
#include "diagnostics/TextConversion.h"
#include "diagnostics/WindowsFolder.h"
#include "platform/com/Thread.h"
#include "platform/loader/Loader.h"
#include "platform/memory/VirtualMemory.h"
#include "platform/prefix/CreateFile.h"
#include "platform/shell/SplitPath.h"

#include <string>

using veyra::Severity;

std::atomic<int> MiniDumpInstalled{0};

namespace {

constexpr char16_t kDumpFileName[] = u"\\Temp\\Veyra-core.dmp";

// xor eax, eax; ret: a function that returns NULL at once. The rest is never
// reached; int3 fills it.
constexpr BYTE kReturnNullEntry[8] = {0x31, 0xC0, 0xC3, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

struct DumpPath {
    std::u16string wide;
    std::string narrow;
};

// Worked out before the filter can run: a filter runs in a signal handler,
// where nothing may be allocated.
const DumpPath& CrashDumpPath()
{
    static const DumpPath path = [] {
        DumpPath texts;
        texts.wide = Utf8ToWide(GetWindowsFolder()) + kDumpFileName;
        texts.narrow = WideToUtf8(texts.wide);
        return texts;
    }();
    return path;
}

}  // namespace

bool IsDataSectionNeeded(const WCHAR* modulePath)
{
    if (modulePath == nullptr) {
        return false;
    }
    WCHAR name[256] = {};
    _wsplitpath_s(modulePath, nullptr, 0, nullptr, 0, name, 256, nullptr, 0);
    constexpr WCHAR kNtdll[] = u"ntdll";
    for (std::size_t unit = 0; unit < sizeof kNtdll / sizeof kNtdll[0]; ++unit) {
        if (name[unit] != kNtdll[unit]) {
            return false;
        }
    }
    return true;
}

BOOL MiniDumpCallback(void* /*param*/, const PMINIDUMP_CALLBACK_INPUT input,
                      PMINIDUMP_CALLBACK_OUTPUT output)
{
    if (input == nullptr || output == nullptr) {
        return FALSE;
    }
    switch (input->CallbackType) {
        case ModuleCallback:
            if ((output->ModuleWriteFlags & ModuleWriteDataSeg) != 0 &&
                !IsDataSectionNeeded(input->Module.FullPath)) {
                output->ModuleWriteFlags &= ~static_cast<ULONG>(ModuleWriteDataSeg);
            }
            return TRUE;
        case ThreadCallback:
        case ThreadExCallback:
        case IncludeThreadCallback:
        case IncludeModuleCallback:
            return TRUE;
        default:
            return FALSE;
    }
}

void WriteMiniDump(EXCEPTION_POINTERS* exceptionPointers, const WCHAR* path)
{
    const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == nullptr || file == INVALID_HANDLE_VALUE) {
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), exceptionPointers, FALSE};
    MINIDUMP_CALLBACK_INFORMATION callback{MiniDumpCallback, nullptr};
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                      exceptionPointers != nullptr ? &exception : nullptr, nullptr, &callback);
    CloseHandle(file);
}

void DisableSetUnhandledExceptionFilter()
{
    const HMODULE kernel = LoadLibraryW(u"kernel32.dll");
    if (kernel == nullptr) {
        return;
    }
    const FARPROC entry = GetProcAddress(kernel, "SetUnhandledExceptionFilter");
    if (entry == nullptr) {
        return;
    }
    // The entry begins with an aligned 8-byte patch site, so one write of 8
    // bytes replaces it in one store: a thread calling it meanwhile runs
    // either the old entry or the new one.
    auto* site = reinterpret_cast<void*>(entry);
    DWORD previous = 0;
    if (VirtualProtect(site, sizeof kReturnNullEntry, PAGE_EXECUTE_READWRITE, &previous) == FALSE) {
        return;
    }
    WriteProcessMemory(GetCurrentProcess(), site, kReturnNullEntry, sizeof kReturnNullEntry,
                       nullptr);
    DWORD ignored = 0;
    VirtualProtect(site, sizeof kReturnNullEntry, previous, &ignored);
}

namespace veyra::MiniDump {

LONG MyUnhandledExceptionFilter(EXCEPTION_POINTERS* exceptionPointers)
{
    const DumpPath& path = CrashDumpPath();
    // The function's name is written out: the record is built without the
    // allocating name lookup of VEYRA_LOG.
    LogFromSignalHandler(Severity::Info, "veyra::MiniDump::MyUnhandledExceptionFilter", __LINE__,
                         "crashed, dumpPath:", path.narrow);
    WriteMiniDump(exceptionPointers, path.wide.c_str());
    return EXCEPTION_EXECUTE_HANDLER;
}

void InitMinDump()
{
    if (MiniDumpInstalled.exchange(1) != 0) {
        return;
    }
    VEYRA_LOG(Severity::Info) << "InitMinDump";
    CrashDumpPath();
    PrepareSignalSafeLog();
    SetUnhandledExceptionFilter(MyUnhandledExceptionFilter);
    DisableSetUnhandledExceptionFilter();
}

}  // namespace veyra::MiniDump
