#pragma once
// The records of a minidump file as the format lays them out: little-endian,
// packed to 4 bytes, located by RVAs (offsets from the start of the file).

#include "platform/com/WinTypes.h"
#include "platform/resources/VersionInfo.h"

namespace veyra::platform::minidump {

using RVA = ULONG32;

constexpr ULONG32 kSignature = 0x504d444d;  // "MDMP"
constexpr ULONG32 kVersion = 0xa793;

enum StreamType : ULONG32 {
    ThreadListStream = 3,
    ModuleListStream = 4,
    MemoryListStream = 5,
    ExceptionStream = 6,
    SystemInfoStream = 7,
    MiscInfoStream = 15,
    // The Linux streams that debuggers read from dumps of Linux processes.
    LinuxCpuInfoStream = 0x47670003,
    LinuxProcStatusStream = 0x47670004,
    LinuxCommandLineStream = 0x47670006,
    LinuxEnvironmentStream = 0x47670007,
    LinuxAuxvStream = 0x47670008,
    LinuxMapsStream = 0x47670009,
};

constexpr USHORT kProcessorArchitectureAmd64 = 9;
constexpr ULONG32 kPlatformLinux = 0x8201;
// A CodeView record that carries an ELF build id: "BpEL" and the id's bytes.
constexpr ULONG32 kCodeViewElfBuildId = 0x4c457042;
constexpr ULONG32 kMiscInfoProcessId = 0x1;

#pragma pack(push, 4)

struct LocationDescriptor {
    ULONG32 DataSize;
    RVA Rva;
};

struct MemoryDescriptor {
    ULONG64 StartOfMemoryRange;
    LocationDescriptor Memory;
};

struct Header {
    ULONG32 Signature;
    ULONG32 Version;
    ULONG32 NumberOfStreams;
    RVA StreamDirectoryRva;
    ULONG32 CheckSum;
    ULONG32 TimeDateStamp;
    ULONG64 Flags;
};

struct Directory {
    ULONG32 StreamType;
    LocationDescriptor Location;
};

struct Thread {
    ULONG32 ThreadId;
    ULONG32 SuspendCount;
    ULONG32 PriorityClass;
    ULONG32 Priority;
    ULONG64 Teb;
    MemoryDescriptor Stack;
    LocationDescriptor ThreadContext;
};

struct Module {
    ULONG64 BaseOfImage;
    ULONG32 SizeOfImage;
    ULONG32 CheckSum;
    ULONG32 TimeDateStamp;
    RVA ModuleNameRva;
    VS_FIXEDFILEINFO VersionInfo;
    LocationDescriptor CvRecord;
    LocationDescriptor MiscRecord;
    ULONG64 Reserved0;
    ULONG64 Reserved1;
};

struct Exception {
    ULONG32 ExceptionCode;
    ULONG32 ExceptionFlags;
    ULONG64 ExceptionRecord;
    ULONG64 ExceptionAddress;
    ULONG32 NumberParameters;
    ULONG32 UnusedAlignment;
    ULONG64 ExceptionInformation[15];
};

struct ExceptionStreamRecord {
    ULONG32 ThreadId;
    ULONG32 Alignment;
    Exception ExceptionRecord;
    LocationDescriptor ThreadContext;
};

struct SystemInfo {
    USHORT ProcessorArchitecture;
    USHORT ProcessorLevel;
    USHORT ProcessorRevision;
    UCHAR NumberOfProcessors;
    UCHAR ProductType;
    ULONG32 MajorVersion;
    ULONG32 MinorVersion;
    ULONG32 BuildNumber;
    ULONG32 PlatformId;
    RVA CSDVersionRva;
    USHORT SuiteMask;
    USHORT Reserved2;
    ULONG32 VendorId[3];
    ULONG32 VersionInformation;
    ULONG32 FeatureInformation;
    ULONG32 AMDExtendedCpuFeatures;
};

struct MiscInfo {
    ULONG32 SizeOfInfo;
    ULONG32 Flags1;
    ULONG32 ProcessId;
    ULONG32 ProcessCreateTime;
    ULONG32 ProcessUserTime;
    ULONG32 ProcessKernelTime;
};

#pragma pack(pop)

static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(ExceptionStreamRecord) == 168);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(MiscInfo) == 24);

}  // namespace veyra::platform::minidump
