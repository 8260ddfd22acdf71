/*
 * Changes page protection and writes memory within this process, reporting failures through the
 * last error and a FALSE result. VirtualProtect translates the PAGE_ value for mprotect and
 * translates the earlier state back from the kernel's list of mappings. WriteProcessMemory asks
 * that same list whether the range is writable before it touches a byte, then prefers one atomic
 * store to a plain copy.
 */
#include "platform/memory/VirtualMemory.h"

#include "platform/com/HResult.h"
#include "platform/com/Handle.h"
#include "platform/com/LastError.h"
#include "platform/memory/ProcessMaps.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace veyra::platform {
namespace {

// Matches whole values, not bits: a PAGE_ constant combined with any further flag falls to the
// default, and the caller reports an invalid parameter.
std::optional<int> HostProtection(DWORD protection)
{
    switch (protection) {
        case PAGE_NOACCESS:
            return PROT_NONE;
        case PAGE_READONLY:
            return PROT_READ;
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
            return PROT_READ | PROT_WRITE;
        case PAGE_EXECUTE:
            return PROT_EXEC;
        case PAGE_EXECUTE_READ:
            return PROT_READ | PROT_EXEC;
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY:
            return PROT_READ | PROT_WRITE | PROT_EXEC;
        default:
            return std::nullopt;
    }
}

// Write access is tested before read access, so a mapping that is writable but not readable is
// reported as read-write; these constants have no write-only value.
DWORD PlatformProtection(const MemoryMapping& mapping)
{
    if (mapping.executable) {
        return mapping.writable   ? PAGE_EXECUTE_READWRITE
               : mapping.readable ? PAGE_EXECUTE_READ
                                  : PAGE_EXECUTE;
    }
    return mapping.writable ? PAGE_READWRITE : mapping.readable ? PAGE_READONLY : PAGE_NOACCESS;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Returns false without touching the target when the size or alignment does not fit, so the caller
// can try the next width. The source may be unaligned, hence the memcpy into a local word first.
template <class Word>
bool StoreWholeIfAligned(void* target, const void* source, std::size_t size)
{
    if (size != sizeof(Word) || reinterpret_cast<std::uintptr_t>(target) % sizeof(Word) != 0) {
        return false;
    }
    Word word;
    std::memcpy(&word, source, sizeof word);
    __atomic_store_n(static_cast<Word*>(target), word, __ATOMIC_SEQ_CST);
    return true;
}

}  // namespace
}  // namespace veyra::platform

extern "C" BOOL VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect,
                               DWORD* lpflOldProtect)
{
    using namespace veyra::platform;
    const std::optional<int> protection = HostProtection(flNewProtect);
    if (dwSize == 0 || lpflOldProtect == nullptr || !protection) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(lpAddress);
    // Rounds outward to whole pages. With 4096-byte pages, address 0x1ff0 and size 0x20 give first
    // 0x1000 and end 0x3000, so both touched pages change.
    const std::uintptr_t first = address & ~(pageSize - 1);
    const std::uintptr_t end = (address + dwSize + pageSize - 1) & ~(pageSize - 1);
    MemoryMapping firstPage;
    // The old protection has to be read before mprotect replaces it. An end at or below first
    // means that the sum wrapped around the address space.
    if (end <= first || !FindMapping(first, firstPage)) {
        return Fail(ERROR_INVALID_ADDRESS);
    }
    // On failure lpflOldProtect is left unwritten; it is set only once the change has succeeded.
    if (::mprotect(reinterpret_cast<void*>(first), end - first, *protection) != 0) {
        return Fail(ERROR_INVALID_ADDRESS);
    }
    *lpflOldProtect = PlatformProtection(firstPage);
    return TRUE;
}

extern "C" BOOL WriteProcessMemory(HANDLE hProcess, LPVOID lpBaseAddress, LPCVOID lpBuffer,
                                   SIZE_T nSize, SIZE_T* lpNumberOfBytesWritten)
{
    using namespace veyra::platform;
    // Cleared ahead of the checks, so every failure below reports 0 bytes.
    if (lpNumberOfBytesWritten != nullptr) {
        *lpNumberOfBytesWritten = 0;
    }
    if (hProcess != GetCurrentProcess()) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Succeeds before the address and the buffer are looked at, so both may be null here.
    if (nSize == 0) {
        return TRUE;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(lpBaseAddress);
    // Checking first turns an unmapped or read-only target into an error code instead of a fault
    // halfway through the copy.
    if (lpBuffer == nullptr || !RangeHasAccess(address, nSize, true)) {
        return Fail(ERROR_NOACCESS);
    }
    // At most one width can match nSize, and the chain stops at the one that stores. Four bytes at
    // 0x1002 are misaligned and fall through to memmove, which also allows the buffer to overlap
    // the target.
    if (!StoreWholeIfAligned<std::uint64_t>(lpBaseAddress, lpBuffer, nSize) &&
        !StoreWholeIfAligned<std::uint32_t>(lpBaseAddress, lpBuffer, nSize) &&
        !StoreWholeIfAligned<std::uint16_t>(lpBaseAddress, lpBuffer, nSize)) {
        std::memmove(lpBaseAddress, lpBuffer, nSize);
    }
    if (lpNumberOfBytesWritten != nullptr) {
        *lpNumberOfBytesWritten = nSize;
    }
    return TRUE;
}
