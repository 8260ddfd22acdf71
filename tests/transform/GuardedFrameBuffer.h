#pragma once
// A frame buffer whose memory lies against an inaccessible page on one side and
// guard bytes on the other, so that any access beyond it faults or shows. It
// offers rows (IMF2DBuffer), top-down or bottom-up, or none, and locks the way
// the platform's buffers do: not flat and as rows at once.

#include "platform/mf/MediaBuffer.h"

#include <cstddef>

class GuardedFrameBuffer final : public IMFMediaBuffer, public IMF2DBuffer {
public:
    enum class Rows { None, TopDown, BottomUp };
    // Which side of the memory lies against the inaccessible page.
    enum class Placement { AgainstEnd, AgainstStart };

    // `rows` rows of `rowBytes` each; the current length starts at 0.
    static ComPtr<GuardedFrameBuffer> Create(DWORD rowBytes, DWORD rows, Rows layout,
                                             Placement placement);

    GuardedFrameBuffer(const GuardedFrameBuffer&) = delete;
    GuardedFrameBuffer& operator=(const GuardedFrameBuffer&) = delete;

    // What Unlock answers, for a buffer whose plain unlock fails.
    HRESULT unlockResult = S_OK;

    BYTE* Memory() const { return memory_; }
    DWORD Length() const { return length_; }
    // Whether every guard byte beside the memory is as it was made.
    bool GuardsIntact() const;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* currentLength) override;
    HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD currentLength) override;
    HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* maxLength) override;

    HRESULT STDMETHODCALLTYPE Lock2D(BYTE** scanline0, LONG* pitch) override;
    HRESULT STDMETHODCALLTYPE Unlock2D() override;
    HRESULT STDMETHODCALLTYPE GetScanline0AndPitch(BYTE** scanline0, LONG* pitch) override;
    HRESULT STDMETHODCALLTYPE IsContiguousFormat(BOOL* contiguous) override;
    HRESULT STDMETHODCALLTYPE GetContiguousLength(DWORD* length) override;
    HRESULT STDMETHODCALLTYPE ContiguousCopyTo(BYTE* destination, DWORD size) override;
    HRESULT STDMETHODCALLTYPE ContiguousCopyFrom(const BYTE* source, DWORD size) override;

private:
    GuardedFrameBuffer(DWORD rowBytes, DWORD rows, Rows layout, Placement placement);
    ~GuardedFrameBuffer();

    void DescribeRows(BYTE** scanline0, LONG* pitch) const;

    const DWORD rowBytes_;
    const DWORD rows_;
    const Rows layout_;
    const DWORD length_;
    BYTE* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    // The accessible pages between the two inaccessible ones.
    BYTE* open_ = nullptr;
    std::size_t openSize_ = 0;
    BYTE* memory_ = nullptr;
    DWORD currentLength_ = 0;
    int locks_ = 0;
    int locks2D_ = 0;
    ULONG references_ = 1;
};
