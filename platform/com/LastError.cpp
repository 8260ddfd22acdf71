/*
 * Keeps the last error in a thread-local variable, without locking.
 */
#include "platform/com/LastError.h"

namespace {

thread_local DWORD lastError = 0;

}  // namespace

extern "C" DWORD GetLastError()
{
    return lastError;
}

extern "C" void SetLastError(DWORD error)
{
    lastError = error;
}
