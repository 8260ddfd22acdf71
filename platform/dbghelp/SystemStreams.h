#pragma once
// The streams that describe the machine and the process rather than its
// threads and modules.

#include "platform/dbghelp/DumpFile.h"
#include "platform/dbghelp/MiniDumpFormat.h"

#include <cstddef>

namespace veyra::platform::dump {

// Each writes its stream at the end of the file and returns its directory entry.
minidump::Directory WriteSystemInfo(DumpFile& file);
minidump::Directory WriteMiscInfo(DumpFile& file);
// A copy of one of the kernel's files about this process (maps, status, auxv).
minidump::Directory WriteProcessFile(DumpFile& file, minidump::StreamType type, const char* path);

// The longest text a string of the dump holds, in UTF-16 units: a host path.
constexpr std::size_t kMaxStringUnits = 4096;

// A MINIDUMP_STRING of UTF-8 text: its length in bytes, the UTF-16 units and a
// terminator. Returns its RVA.
minidump::RVA WriteString(DumpFile& file, const char* text);

// UTF-8 text as NUL-terminated UTF-16 in units (capacity units at least 1);
// the units written, without the terminator.
std::size_t Utf8ToUtf16(const char* text, WCHAR* units, std::size_t capacity);

}  // namespace veyra::platform::dump
