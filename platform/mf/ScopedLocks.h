#pragma once
// Scope guards for the locks the layer takes on its own objects: an attribute
// store's LockStore and a media buffer's Lock. Each is released on every way
// out of its scope, an exception included, and only when it was taken.

#include "platform/mf/Attributes.h"
#include "platform/mf/MediaBuffer.h"

class ScopedStoreLock {
public:
    explicit ScopedStoreLock(IMFAttributes* store) : store_(store), result_(store->LockStore()) {}
    ~ScopedStoreLock()
    {
        if (SUCCEEDED(result_)) {
            store_->UnlockStore();
        }
    }
    ScopedStoreLock(const ScopedStoreLock&) = delete;
    ScopedStoreLock& operator=(const ScopedStoreLock&) = delete;

    // The result of LockStore; nothing is held when it failed.
    HRESULT Result() const { return result_; }

private:
    IMFAttributes* store_;
    HRESULT result_;
};

class ScopedBufferLock {
public:
    explicit ScopedBufferLock(IMFMediaBuffer* buffer) : buffer_(buffer)
    {
        result_ = buffer->Lock(&data_, &maxLength_, &currentLength_);
    }
    ~ScopedBufferLock()
    {
        if (SUCCEEDED(result_)) {
            buffer_->Unlock();
        }
    }
    ScopedBufferLock(const ScopedBufferLock&) = delete;
    ScopedBufferLock& operator=(const ScopedBufferLock&) = delete;

    // The result of Lock; the bytes and lengths are valid only when it succeeded.
    HRESULT Result() const { return result_; }
    BYTE* Data() const { return data_; }
    DWORD MaxLength() const { return maxLength_; }
    DWORD CurrentLength() const { return currentLength_; }

private:
    IMFMediaBuffer* buffer_;
    HRESULT result_ = E_FAIL;
    BYTE* data_ = nullptr;
    DWORD maxLength_ = 0;
    DWORD currentLength_ = 0;
};
