#pragma once
// The local heap: memory that the security functions hand out (ACLs, SID
// texts) and that the caller returns with LocalFree.

#include "platform/com/WinTypes.h"

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

extern "C" {
// Only fixed memory exists; any other flag but LMEM_ZEROINIT fails with
// ERROR_INVALID_PARAMETER. A request for 0 bytes still gives a distinct block.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Null on success, as on the platform; a null block is accepted.
HLOCAL LocalFree(HLOCAL hMem);
}
