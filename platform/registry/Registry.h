#pragma once
// The registry: HKEY_CURRENT_USER and HKEY_CLASSES_ROOT, kept in a database in
// the platform prefix (platform/prefix/Prefix.h). Names of keys and values are
// UTF-16 and compared without regard to case; they keep the case they were
// created with. Every function returns ERROR_SUCCESS or a Win32 error code.

#include "platform/com/WinTypes.h"
#include "platform/prefix/FileTime.h"

using HKEY = struct HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// Per-key security is not kept: only a null pointer is accepted where one is asked for.
struct SECURITY_ATTRIBUTES;

// The predefined keys, with the platform's (sign-extended) handle values.
inline const HKEY HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000000)));
inline const HKEY HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000001)));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0000;
constexpr DWORD REG_OPTION_OPEN_LINK = 0x0008;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

extern "C" {
// Opens a key below hKey; ERROR_FILE_NOT_FOUND when it does not exist. A null or
// empty subkey gives a new handle to hKey's key (a predefined key: hKey itself).
// Key paths separate names with "\"; an empty name in them is ERROR_BAD_PATHNAME.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);

// Opens a key below hKey, creating it and every missing key on its path (which
// needs KEY_CREATE_SUB_KEY on hKey). Only REG_OPTION_NON_VOLATILE keys exist;
// the class text is not kept.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                        DWORD dwOptions, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                        DWORD* lpdwDisposition);

// Reads a value's type, data and size in bytes. A null lpData asks for the size;
// a buffer smaller than the data gives ERROR_MORE_DATA with the size needed and
// is not written. The data comes back exactly as stored (a REG_SZ counts its
// terminating NUL only if it was written with one).
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType,
                         BYTE* lpData, DWORD* lpcbData);

// Stores a value of any type as the given bytes; a null or empty name is the
// key's default value.
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData);

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, and
// for a predefined key); an empty subkey deletes hKey's own key.
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// Deletes a key with its values and everything below it; a null or empty
// subkey deletes hKey's values and subkeys but keeps hKey.
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// Subkeys in the order of their names without regard to case, values in the
// order they were first stored; ERROR_NO_MORE_ITEMS past the last. The name
// sizes count units, the terminator included on the way in and excluded on the
// way out; a name that does not fit gives ERROR_MORE_DATA and nothing is written.
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName, DWORD* lpReserved,
                      LPWSTR lpClass, DWORD* lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, DWORD* lpcchValueName,
                      DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

LSTATUS RegCloseKey(HKEY hKey);
}
