#pragma once
// Page protection and writing memory of the current process.

#include "platform/com/WinTypes.h"

constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD PAGE_EXECUTE_WRITECOPY = 0x80;

extern "C" {
// Sets the protection of every page that [lpAddress, lpAddress + dwSize)
// touches and reports the protection the first page had. The host maps
// private pages copy-on-write, so PAGE_WRITECOPY is PAGE_READWRITE here and a
// private writable page reports PAGE_READWRITE (PAGE_EXECUTE_READWRITE with
// execution). FALSE with ERROR_INVALID_PARAMETER for a size of 0, null
// lpflOldProtect or any other protection value; ERROR_INVALID_ADDRESS when a
// page of the range is not mapped.
BOOL VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, DWORD* lpflOldProtect);

// Copies nSize bytes into the memory of a process, which must be the current
// one (GetCurrentProcess() or a handle of its own id is not kept here), and
// reports how many bytes it wrote. The whole range must be writable, else
// nothing is written and the result is FALSE with ERROR_NOACCESS. A write of
// 2, 4 or 8 bytes to an address aligned to its size is one atomic store, so
// another thread reads (or executes) either the old bytes or the new ones.
// ERROR_INVALID_HANDLE for any other process handle.
BOOL WriteProcessMemory(HANDLE hProcess, LPVOID lpBaseAddress, LPCVOID lpBuffer, SIZE_T nSize,
                        SIZE_T* lpNumberOfBytesWritten);
}
