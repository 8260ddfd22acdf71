#pragma once
// The application model: package identity of processes and the packages
// staged on this machine.
//
// A process has a package identity when it runs in an application sandbox of
// the kind Linux desktops use (Flatpak's): its root holds the sandbox metadata
// /.flatpak-info, on a mount the process cannot write, naming the application
// and the folder it was installed to. The identity counts only for a package
// staged on this machine (a folder of C:\Program Files\WindowsApps named after
// the package's full name, holding the package's own metadata) and only for a
// process that runs one of the package's own executables. Every other process
// has none.

#include "platform/com/WinTypes.h"

constexpr LONG APPMODEL_ERROR_NO_PACKAGE = 15700;
constexpr LONG ERROR_NOT_FOUND = 1168;

constexpr UINT32 PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr UINT32 PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr UINT32 PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr UINT32 PROCESSOR_ARCHITECTURE_NEUTRAL = 11;
constexpr UINT32 PROCESSOR_ARCHITECTURE_ARM64 = 12;

using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;

struct PACKAGE_VERSION {
    union {
        UINT64 Version;
        struct {
            USHORT Revision;
            USHORT Build;
            USHORT Minor;
            USHORT Major;
        } Parts;
    };
};

// The strings lie in the same buffer, after the structure.
struct PACKAGE_ID {
    UINT32 reserved;
    UINT32 processorArchitecture;
    PACKAGE_VERSION version;
    PWSTR name;
    PWSTR publisher;
    PWSTR resourceId;  // null for a package without one
    PWSTR publisherId;
};

enum PackageOrigin {
    PackageOrigin_Unknown = 0,
    PackageOrigin_Unsigned = 1,
    PackageOrigin_Inbox = 2,
    PackageOrigin_Store = 3,
    PackageOrigin_DeveloperUnsigned = 4,
    PackageOrigin_DeveloperSigned = 5,
    PackageOrigin_LineOfBusiness = 6,
};

extern "C" {
// The package identity of the process (query access needed). With a buffer too
// small (or none), ERROR_INSUFFICIENT_BUFFER and *bufferLength set to the bytes
// needed. APPMODEL_ERROR_NO_PACKAGE for a process without one;
// ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (no query right, or the kernel
// does not let this process look into the other's root).
LONG GetPackageId(HANDLE hProcess, UINT32* bufferLength, BYTE* buffer);

// The full name ("Name_1.2.3.4_x64__publisherid") of the package of the
// token's process (TOKEN_QUERY needed). Lengths count characters with the
// terminator; the errors are GetPackageId's.
LONG GetPackageFullNameFromToken(HANDLE token, UINT32* packageFullNameLength,
                                 PWSTR packageFullName);

// How the staged package came onto the machine, from its metadata.
// ERROR_NOT_FOUND for a package that is not staged or whose metadata names no
// origin; ERROR_INVALID_PARAMETER for null arguments.
LONG GetStagedPackageOrigin(PCWSTR packageFullName, PackageOrigin* origin);

// The Windows path of the staged package's folder. Lengths as above;
// ERROR_NOT_FOUND for a package that is not staged.
LONG GetPackagePathByFullName(PCWSTR packageFullName, UINT32* pathLength, PWSTR path);
}
