// The stubs' memory: the C allocator, on both sides of the interface.

#include "veyra/DmftRpc.h"

#include <cstdlib>

extern "C" void* MIDL_user_allocate(std::size_t size)
{
    return std::malloc(size);
}

extern "C" void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}
