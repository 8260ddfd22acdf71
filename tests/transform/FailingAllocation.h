#pragma once
// Running out of memory on purpose. A test program that links FailingAllocation.cpp
// has its global operator new replaced: while an ArmedAllocationFailure lives, the
// chosen allocation of the arming thread throws std::bad_alloc, as it would when
// memory runs out; every other allocation goes to malloc.

#include <cstddef>

class ArmedAllocationFailure {
public:
    // Fails the allocation number `nth` (counting from 0) that this thread makes from now on.
    explicit ArmedAllocationFailure(std::size_t nth);
    ~ArmedAllocationFailure();
    ArmedAllocationFailure(const ArmedAllocationFailure&) = delete;
    ArmedAllocationFailure& operator=(const ArmedAllocationFailure&) = delete;

    // Whether the chosen allocation has been made (and failed).
    bool failed() const;
};
