#pragma once
// The crash-dump handler: once installed, an unhandled exception anywhere in
// the process writes a minidump to "\Temp\Veyra-core.dmp" under the Windows
// folder, replacing an earlier one.

#include "platform/dbghelp/MiniDump.h"

#include <atomic>

// Set by the first veyra::MiniDump::InitMinDump; never cleared.
extern std::atomic<int> MiniDumpInstalled;

// Whether a module's data sections belong in a dump: exactly when its file
// name without folder and extension is "ntdll" (letter case counts).
bool IsDataSectionNeeded(const WCHAR* modulePath);

// Keeps every thread and module, and the data sections of ntdll only.
BOOL MiniDumpCallback(void* param, const PMINIDUMP_CALLBACK_INPUT input,
                      PMINIDUMP_CALLBACK_OUTPUT output);

// Writes a dump of the process to path (created anew), with the exception
// when exceptionPointers is not null. Failures leave no record.
void WriteMiniDump(EXCEPTION_POINTERS* exceptionPointers, const WCHAR* path);

// Makes SetUnhandledExceptionFilter return NULL at once for every later
// caller, so that the installed filter stays in force.
void DisableSetUnhandledExceptionFilter();

namespace veyra::MiniDump {

// Writes the dump; always EXCEPTION_EXECUTE_HANDLER, so the process ends.
LONG MyUnhandledExceptionFilter(EXCEPTION_POINTERS* exceptionPointers);

// Installs the filter once per process and keeps others from replacing it.
void InitMinDump();

}  // namespace veyra::MiniDump
