/*
 * Declares two views of one block of bytes as pure interfaces: a caller locks the block for a
 * pointer, reads or writes through it, and unlocks it. Each derives from IUnknown on its own, so a
 * holder of one view reaches the other through QueryInterface, not through a cast.
 */
#pragma once
// IMFMediaBuffer (a block of bytes with a maximum and a current length) and
// IMF2DBuffer (the same bytes seen as rows with a pitch).

#include "platform/com/Unknown.h"

struct IMFMediaBuffer : IUnknown {
    VEYRA_INTERFACE_ID(0x045FA593, 0x8799, 0x42b8, 0xBC, 0x8D, 0x89, 0x68, 0xC6, 0x45, 0x35, 0x07);

    // The order of the virtual methods fixes the vtable slots of the COM interface, so reordering
    // or inserting one breaks callers built against the standard layout.
    virtual HRESULT STDMETHODCALLTYPE Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength,
                                           DWORD* pcbCurrentLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* pcbCurrentLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD cbCurrentLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* pcbMaxLength) = 0;

protected:
    // Protected and non-virtual: holders give up a reference with Release and cannot delete
    // through this pointer, and the vtable gains no destructor slot.
    ~IMFMediaBuffer() = default;
};

struct IMF2DBuffer : IUnknown {
    VEYRA_INTERFACE_ID(0x7DC9D5F9, 0x9ED9, 0x44ec, 0x9B, 0xBF, 0x06, 0x00, 0xBB, 0x58, 0x9F, 0xBB);

    virtual HRESULT STDMETHODCALLTYPE Lock2D(BYTE** ppbScanline0, LONG* plPitch) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock2D() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScanline0AndPitch(BYTE** pbScanline0, LONG* plPitch) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsContiguousFormat(BOOL* pfIsContiguous) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContiguousLength(DWORD* pcbLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE ContiguousCopyTo(BYTE* pbDestBuffer, DWORD cbDestBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE ContiguousCopyFrom(const BYTE* pbSrcBuffer,
                                                         DWORD cbSrcBuffer) = 0;

protected:
    ~IMF2DBuffer() = default;
};

inline constexpr IID IID_IMFMediaBuffer = IMFMediaBuffer::kIid;
inline constexpr IID IID_IMF2DBuffer = IMF2DBuffer::kIid;
