/*
 * Forwards the IMFMediaBuffer methods to one BufferMemory member, while ComObjectBase receives the
 * list of interfaces to implement. A concrete class passes both lengths to the protected
 * constructor and decides in QueryInterface which interfaces it answers.
 */
#pragma once
// IMFMediaBuffer, alone or with further interfaces, implemented on BufferMemory.

#include "platform/mf/BufferMemory.h"
#include "platform/mf/ComObjectBase.h"
#include "platform/mf/MediaBuffer.h"

template <class... MoreInterfaces>
class MediaBufferImpl : public ComObjectBase<IMFMediaBuffer, MoreInterfaces...> {
public:
    HRESULT STDMETHODCALLTYPE Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) override
    {
        return memory_.Lock(data, maxLength, currentLength);
    }
    HRESULT STDMETHODCALLTYPE Unlock() override { return memory_.Unlock(); }
    HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* currentLength) override
    {
        return memory_.GetCurrentLength(currentLength);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD currentLength) override
    {
        return memory_.SetCurrentLength(currentLength);
    }
    HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* maxLength) override
    {
        return memory_.GetMaxLength(maxLength);
    }

protected:
    MediaBufferImpl(DWORD maxLength, DWORD currentLength) : memory_(maxLength, currentLength) {}

    // Derived classes can reach it directly, so methods of a further interface can work on the
    // same bytes and lengths.
    BufferMemory memory_;
};
