/*
 * Backs a media buffer with a byte vector and lets a test steer and observe it through public
 * fields. Lock hands out the vector, while Lock2D hands out the scanLine0 and pitch the test set,
 * so the two views are unrelated unless the test points scanLine0 into Memory(). Each counter
 * rises on entry, before the result is chosen, so failed locks are counted too. The object deletes
 * itself when its last reference is released.
 */
#pragma once
// A media buffer that counts how it is locked, unlocked and referenced, and
// fails its locks on request; optionally it also offers IMF2DBuffer.

#include "platform/mf/MediaBuffer.h"

#include <vector>

class CountingMediaBuffer final : public IMFMediaBuffer, public IMF2DBuffer {
public:
    // `rows` decides whether the buffer answers IMF2DBuffer.
    CountingMediaBuffer(DWORD maxLength, bool rows) : memory_(maxLength), rows_(rows) {}
    CountingMediaBuffer(const CountingMediaBuffer&) = delete;
    CountingMediaBuffer& operator=(const CountingMediaBuffer&) = delete;

    // Only failure codes take effect: with a success code such as S_FALSE, Lock and Lock2D still
    // answer S_OK.
    HRESULT lockResult = S_OK;
    HRESULT lock2DResult = S_OK;
    // What Lock2D answers.
    BYTE* scanLine0 = nullptr;
    LONG pitch = 0;

    int locks = 0;
    int unlocks = 0;
    int locks2D = 0;
    int unlocks2D = 0;

    BYTE* Memory() { return memory_.data(); }
    ULONG References() const { return references_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        // Both bases derive from IUnknown, so the cast goes through one fixed base. COM identity
        // requires the same IUnknown pointer for every query.
        if (iid == IID_IUnknown || iid == IID_IMFMediaBuffer) {
            *result = static_cast<IMFMediaBuffer*>(this);
        } else if (iid == IID_IMF2DBuffer && rows_) {
            *result = static_cast<IMF2DBuffer*>(this);
        } else {
            *result = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the member may not be read after the object has deleted itself.
        const ULONG remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

    HRESULT STDMETHODCALLTYPE Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) override
    {
        ++locks;
        if (FAILED(lockResult)) {
            return lockResult;
        }
        *data = memory_.data();
        // Callers may pass null for either length; the data pointer is required.
        if (maxLength != nullptr) {
            *maxLength = static_cast<DWORD>(memory_.size());
        }
        if (currentLength != nullptr) {
            *currentLength = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock() override
    {
        ++unlocks;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* maxLength) override
    {
        *maxLength = static_cast<DWORD>(memory_.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Lock2D(BYTE** scanline0, LONG* plPitch) override
    {
        ++locks2D;
        if (FAILED(lock2DResult)) {
            return lock2DResult;
        }
        *scanline0 = scanLine0;
        *plPitch = pitch;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock2D() override
    {
        ++unlocks2D;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetScanline0AndPitch(BYTE**, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsContiguousFormat(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContiguousLength(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ContiguousCopyTo(BYTE*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ContiguousCopyFrom(const BYTE*, DWORD) override { return E_NOTIMPL; }

private:
    // Private, so the buffer can only be created with new and ended through Release.
    ~CountingMediaBuffer() = default;

    std::vector<BYTE> memory_;
    const bool rows_;
    // The creator owns the first reference. After one successful QueryInterface the count is 2,
    // and two Release calls destroy the buffer.
    ULONG references_ = 1;
};
