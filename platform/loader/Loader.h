#pragma once
// The loader: libraries by their Windows paths, their exports by name. The
// thread's last error (platform/com/LastError.h) tells why a call failed.

#include "platform/com/LastError.h"
#include "platform/com/WinTypes.h"

// An export's address, which callers cast to the export's own type. The
// platform declares it returning INT_PTR; void() is the one function type GCC
// lets a cast turn into any other without -Wcast-function-type.
using FARPROC = void (*)();

extern "C" {
// Loads a library and returns its handle; loading one that is already loaded
// gives the same handle and counts one more reference. A name without an
// extension gets ".dll" (a trailing dot keeps it bare). The names of the
// system's own libraries ("kernel32.dll", "ole32.dll", ..., bare or in
// C:\Windows\System32) load the platform itself. Any other name must be an
// absolute Windows path in the prefix. On failure returns null with the last
// error: ERROR_MOD_NOT_FOUND (126) for a file that is missing or whose own
// dependencies are, ERROR_BAD_EXE_FORMAT (193) for a file that is not a library
// for this machine or is damaged (cut short, headers that do not hold
// together), also when a library it needs beside it is, ERROR_PROC_NOT_FOUND (127) for a library
// that imports a function none of its dependencies has, ERROR_ACCESS_DENIED (5) for a folder or an
// unreadable file, ERROR_INVALID_NAME (123) for a name with forbidden characters,
// ERROR_INVALID_PARAMETER (87) for null.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
// The same for a UTF-16 name; an unpaired surrogate gives ERROR_INVALID_NAME.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);

// The address of an export of the library itself (not of the libraries it
// depends on). Null with ERROR_PROC_NOT_FOUND (127) for a name it does not
// export or an ordinal (there are none here), ERROR_MOD_NOT_FOUND (126) for a
// handle that LoadLibrary did not give out or that has been freed.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// Drops one reference; the last one unloads the library. FALSE with
// ERROR_MOD_NOT_FOUND (126) for a handle that LoadLibrary did not give out.
BOOL FreeLibrary(HMODULE hLibModule);
}
