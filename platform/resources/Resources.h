#pragma once
// A loaded module's resources (platform/resources/ResourceFormat.h tells how
// they are kept): found by type, name and language, used in place in the
// module's image for as long as the module stays loaded.

#include "platform/com/WinTypes.h"

#include <cstdint>

using HRSRC = struct HRSRC__*;
using HGLOBAL = HANDLE;

// MAKEINTRESOURCEW(101): an integer id where a name may stand.
constexpr LPCWSTR MAKEINTRESOURCEW(std::uint16_t id)
{
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
constexpr bool IS_INTRESOURCE(LPCWSTR name)
{
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

// The standard resource types used here.
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);
inline const LPCWSTR RT_MANIFEST = MAKEINTRESOURCEW(24);

extern "C" {
// Types and names are integer ids, "#<decimal id>" or names compared without
// regard to case. FindResourceW takes the neutral language, else U.S. English,
// else the first one recorded; FindResourceExW a language of 0 likewise and
// any other exactly. Null with the last error: ERROR_RESOURCE_DATA_NOT_FOUND
// (the module has no resources), ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_RESOURCE_LANG_NOT_FOUND, or
// ERROR_MOD_NOT_FOUND for a handle of no loaded module (null is the program).
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);

// The data of a resource found in the same module; null for a resource handle
// that is not the module's.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
// 0 for a resource handle that is not the module's.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

// String uID of the module's string table. With cchBufferMax 0, *lpBuffer
// receives a read-only pointer to the string in the module (not terminated)
// and the result is its length; otherwise at most cchBufferMax - 1 units are
// copied and terminated, and the result is the number copied. 0 when the
// string does not exist or is empty.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
}
