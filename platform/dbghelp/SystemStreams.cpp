/*
 * Appends the system, process and kernel-file streams to a dump, along with the length-prefixed
 * UTF-16 strings they refer to. Each writer aligns the file to 4 bytes, notes the position,
 * appends its data and returns a directory entry with that position and size. Data that a
 * structure points to must be written before it, because its RVA is stored inside.
 */
#include "platform/dbghelp/SystemStreams.h"

#include "platform/text/Utf.h"

#include <cpuid.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

namespace veyra::platform::dump {
namespace {

using minidump::Directory;

// Reads one decimal part and moves the caller's cursor past it and a following dot. Three calls on
// "6.5.0-14-generic" give 6, 5 and 0. At a non-digit the result is 0 and the cursor stays, so
// "6.5-rc1" gives 6, 5, 0.
ULONG32 NextNumber(const char*& cursor)
{
    ULONG32 value = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
        value = value * 10 + static_cast<ULONG32>(*cursor - '0');
    }
    if (*cursor == '.') {
        ++cursor;
    }
    return value;
}

// Appends text to buffer (of capacity bytes, NUL-terminated) and a blank.
void AppendWord(char* buffer, std::size_t capacity, const char* text)
{
    std::size_t used = std::strlen(buffer);
    if (used != 0 && used + 1 < capacity) {
        buffer[used++] = ' ';
        buffer[used] = '\0';
    }
    // strncat adds a terminator beyond its count, hence the 1 held back. With "Linux" in 8 bytes,
    // the blank leaves room for one more character.
    std::strncat(buffer, text, capacity - used - 1);
}

}  // namespace

minidump::RVA WriteString(DumpFile& file, const char* text)
{
    WCHAR units[kMaxStringUnits + 1];
    const std::size_t length = Utf8ToUtf16(text, units, kMaxStringUnits + 1);
    file.Align(4);
    const minidump::RVA rva = file.Position();
    // The stored length leaves out the terminator that is written after the units: "ab" stores 4
    // and appends 6 bytes of text.
    const auto bytes = static_cast<ULONG32>(length * sizeof(WCHAR));
    file.Append(&bytes, sizeof bytes);
    file.Append(units, (length + 1) * sizeof(WCHAR));
    return rva;
}

std::size_t Utf8ToUtf16(const char* text, WCHAR* units, std::size_t capacity)
{
    // Malformed bytes become U+FFFD; a text too long for the buffer is cut
    // after its last whole character.
    const std::size_t length =
        capacity > 1 ? veyra::platform::Utf8ToUtf16(text, units, capacity - 1) : 0;
    // One unit was held back for this terminator, so a capacity of 1 yields an empty string.
    units[length] = 0;
    return length;
}

Directory WriteSystemInfo(DumpFile& file)
{
    // Fields whose query fails below stay zero.
    minidump::SystemInfo info{};
    info.ProcessorArchitecture = minidump::kProcessorArchitectureAmd64;
    info.PlatformId = minidump::kPlatformLinux;
    cpu_set_t cpus;
    // Counts the processors the calling thread may run on, which can be fewer than the machine
    // has.
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        info.NumberOfProcessors = static_cast<UCHAR>(CPU_COUNT(&cpus));
    }
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0) {
        // CPUID returns the vendor text in the order ebx, edx, ecx.
        info.VendorId[0] = ebx;
        info.VendorId[1] = edx;
        info.VendorId[2] = ecx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        info.VersionInformation = eax;
        info.FeatureInformation = edx;
        // The extended family counts only when the base family is 0xF. For eax 0x00800F11 the
        // level is 0xF + 0x8 = 0x17 and the revision 0x0101.
        const unsigned family = (eax >> 8) & 0xF;
        const unsigned model = (eax >> 4) & 0xF;
        info.ProcessorLevel =
            static_cast<USHORT>(family == 0xF ? family + ((eax >> 20) & 0xFF) : family);
        info.ProcessorRevision = static_cast<USHORT>((model << 8) | (eax & 0xF));
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0) {
        info.AMDExtendedCpuFeatures = edx;
    }
    // The kernel's version as the platform's: major.minor.build from the
    // release, and the whole uname text as the service-pack string.
    char description[4 * sizeof(utsname{}.release)] = {};
    utsname names{};
    if (::uname(&names) == 0) {
        const char* cursor = names.release;
        info.MajorVersion = NextNumber(cursor);
        info.MinorVersion = NextNumber(cursor);
        info.BuildNumber = NextNumber(cursor);
        // The buffer fits exactly: four fields of up to 64 characters, three blanks and the
        // terminator make 260 bytes.
        AppendWord(description, sizeof description, names.sysname);
        AppendWord(description, sizeof description, names.release);
        AppendWord(description, sizeof description, names.version);
        AppendWord(description, sizeof description, names.machine);
    }
    // If uname failed, this still writes an empty string, so the RVA refers to a real one.
    info.CSDVersionRva = WriteString(file, description);
    file.Align(4);
    const Directory entry{minidump::SystemInfoStream, {sizeof info, file.Position()}};
    file.Append(&info, sizeof info);
    return entry;
}

Directory WriteMiscInfo(DumpFile& file)
{
    minidump::MiscInfo info{};
    info.SizeOfInfo = sizeof info;
    // Flags1 tells a reader which fields are valid; only the process id is.
    info.Flags1 = minidump::kMiscInfoProcessId;
    info.ProcessId = static_cast<ULONG32>(::getpid());
    file.Align(4);
    const Directory entry{minidump::MiscInfoStream, {sizeof info, file.Position()}};
    file.Append(&info, sizeof info);
    return entry;
}

Directory WriteProcessFile(DumpFile& file, minidump::StreamType type, const char* path)
{
    file.Align(4);
    // Taken before the copy, whose size is known only afterwards.
    const minidump::RVA rva = file.Position();
    const std::size_t size = file.AppendFileContent(path);
    return Directory{type, {static_cast<ULONG32>(size), rva}};
}

}  // namespace veyra::platform::dump
