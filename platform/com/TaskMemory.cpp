#include "platform/com/TaskMemory.h"

#include <cstdlib>

// A request for 0 bytes still gives a distinct pointer that CoTaskMemFree takes.
extern "C" LPVOID CoTaskMemAlloc(SIZE_T size)
{
    return std::malloc(size == 0 ? 1 : size);
}

extern "C" void CoTaskMemFree(LPVOID pointer)
{
    std::free(pointer);
}
