#pragma once
// No exception may cross an interface method: operations that allocate run
// through this, which turns a failed allocation into E_OUTOFMEMORY.

#include "platform/com/HResult.h"

#include <exception>
#include <new>

template <class Operation>
HRESULT CallNoThrow(Operation&& operation) noexcept
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}
