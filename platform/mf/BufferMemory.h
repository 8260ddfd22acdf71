#pragma once
// The bytes behind a media buffer: zero-initialised memory with its maximum and
// current length, and the lock counts of both ways of locking it (the flat Lock
// and the 2-D Lock2D), which exclude each other.

#include "platform/com/HResult.h"

#include <memory>
#include <mutex>

class BufferMemory {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    BufferMemory(DWORD maxLength, DWORD currentLength);
    BufferMemory(const BufferMemory&) = delete;
    BufferMemory& operator=(const BufferMemory&) = delete;

    HRESULT Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength);
    HRESULT Unlock();
    HRESULT Lock2D();
    HRESULT Unlock2D();
    bool IsLocked2D() const;

    HRESULT GetCurrentLength(DWORD* currentLength) const;
    HRESULT SetCurrentLength(DWORD currentLength);
    HRESULT GetMaxLength(DWORD* maxLength) const;

    BYTE* Data() const { return data_.get(); }
    DWORD MaxLength() const { return maxLength_; }

private:
    const std::unique_ptr<BYTE[]> data_;
    const DWORD maxLength_;
    mutable std::mutex mutex_;
    DWORD currentLength_;
    ULONG locks_ = 0;
    ULONG locks2D_ = 0;
};
