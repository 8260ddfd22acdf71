#pragma once
// The COM task allocator: memory handed across interfaces and freed by the receiver.

#include "platform/com/WinTypes.h"

extern "C" {
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID pointer);
}
