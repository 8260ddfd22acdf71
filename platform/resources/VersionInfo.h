#pragma once
// The version information of a module file: its VERSION resource 1, the
// platform's VS_VERSIONINFO block, and the queries into it.

#include "platform/com/WinTypes.h"

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
constexpr DWORD VOS_NT = 0x00040000;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VFT_APP = 0x00000001;
constexpr DWORD VFT_DLL = 0x00000002;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

extern "C" {
// The size of the file's version block, 0 with the last error when it has
// none: the path's own error, ERROR_BAD_EXE_FORMAT for a file that cannot be
// read as a module, ERROR_RESOURCE_DATA_NOT_FOUND for a module without
// resources, ERROR_RESOURCE_TYPE_NOT_FOUND for one without version information.
// *lpdwHandle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, DWORD* lpdwHandle);
// Copies the block, at most dwLen bytes of it.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);

// Points into a block that GetFileVersionInfoW filled: "\" gives its
// VS_FIXEDFILEINFO (length in bytes), "\VarFileInfo\Translation" the array of
// language and code page pairs (bytes), "\StringFileInfo\040904B0\FileVersion"
// and the like a string (length in characters with the terminator). Names
// compare without regard to case. FALSE when the block has no such value or
// is damaged.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);
}
