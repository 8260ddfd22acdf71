#include "tests/transform/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations still to go before the failing one; negative while disarmed.
thread_local long allocationsBeforeFailure = -1;
thread_local bool allocationFailed = false;

// Every form of the global operator new and delete is replaced, so that each
// block goes back the way it came (the sanitizers check the pairing).
void* Allocate(std::size_t size) noexcept
{
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        allocationFailed = true;
        return nullptr;
    }
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size)
{
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

ArmedAllocationFailure::ArmedAllocationFailure(std::size_t nth)
{
    allocationsBeforeFailure = static_cast<long>(nth);
    allocationFailed = false;
}

ArmedAllocationFailure::~ArmedAllocationFailure()
{
    allocationsBeforeFailure = -1;
}

bool ArmedAllocationFailure::failed() const
{
    return allocationFailed;
}

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
