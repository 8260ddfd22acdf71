// The buffer that MFCreate2DMediaBuffer hands out: flat bytes that are also
// rows with a pitch (IMF2DBuffer).

#include "platform/mf/MediaBufferImpl.h"
#include "platform/mf/MfApi.h"
#include "platform/mf/NoThrow.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

bool IsPlanar420(DWORD fourcc)
{
    return fourcc == MakeFourCC('N', 'V', '1', '2') || fourcc == MakeFourCC('I', '4', '2', '0') ||
           fourcc == MakeFourCC('I', 'Y', 'U', 'V') || fourcc == MakeFourCC('Y', 'V', '1', '2');
}

// The luma plane, then chroma at half the height (rounded up): as one
// interleaved plane (NV12) or two planes of half the width (I420, IYUV, YV12),
// which take the same number of bytes.
UINT64 Planar420Length(UINT64 pitch, UINT64 width, UINT64 height)
{
    return pitch * height + (height + 1) / 2 * ((width + 1) / 2 * 2);
}

// Rows carry no padding, so the memory itself is the contiguous form: Lock
// hands out the bytes as they lie. A bottom-up buffer keeps its rows bottom
// first, as a bitmap does: scan line 0 is the last row of memory and the pitch
// is negative, so walking the pitch from scan line 0 stays in the allocation.
class Buffer2D final : public MediaBufferImpl<IMF2DBuffer> {
public:
    Buffer2D(DWORD length, DWORD pitch, DWORD height, bool bottomUp)
        : MediaBufferImpl(length, length), pitch_(pitch), height_(height), bottomUp_(bottomUp)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IMFMediaBuffer) {
            return Answer(static_cast<IMFMediaBuffer*>(this), result);
        }
        if (iid == IID_IMF2DBuffer) {
            return Answer(static_cast<IMF2DBuffer*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE Lock2D(BYTE** scanline0, LONG* pitch) override
    {
        if (scanline0 == nullptr || pitch == nullptr) {
            return E_POINTER;
        }
        const HRESULT hr = memory_.Lock2D();
        if (SUCCEEDED(hr)) {
            DescribeRows(scanline0, pitch);
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Unlock2D() override { return memory_.Unlock2D(); }

    // Only a buffer locked with Lock2D has rows to describe.
    HRESULT STDMETHODCALLTYPE GetScanline0AndPitch(BYTE** scanline0, LONG* pitch) override
    {
        if (scanline0 == nullptr || pitch == nullptr) {
            return E_POINTER;
        }
        if (!memory_.IsLocked2D()) {
            return HRESULT_FROM_WIN32(ERROR_INVALID_FUNCTION);
        }
        DescribeRows(scanline0, pitch);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE IsContiguousFormat(BOOL* contiguous) override
    {
        if (contiguous == nullptr) {
            return E_POINTER;
        }
        *contiguous = TRUE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetContiguousLength(DWORD* length) override
    {
        if (length == nullptr) {
            return E_POINTER;
        }
        *length = memory_.MaxLength();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ContiguousCopyTo(BYTE* destination, DWORD size) override
    {
        if (destination == nullptr) {
            return E_POINTER;
        }
        if (size < memory_.MaxLength()) {
            return MF_E_BUFFERTOOSMALL;
        }
        std::memcpy(destination, memory_.Data(), memory_.MaxLength());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ContiguousCopyFrom(const BYTE* source, DWORD size) override
    {
        if (source == nullptr) {
            return E_POINTER;
        }
        if (size < memory_.MaxLength()) {
            return E_INVALIDARG;
        }
        std::memcpy(memory_.Data(), source, memory_.MaxLength());
        return S_OK;
    }

private:
    void DescribeRows(BYTE** scanline0, LONG* pitch) const
    {
        const LONG rowBytes = static_cast<LONG>(pitch_);
        if (bottomUp_ && height_ > 0) {
            *scanline0 = memory_.Data() + static_cast<SIZE_T>(height_ - 1) * pitch_;
            *pitch = -rowBytes;
        } else {
            *scanline0 = memory_.Data();
            *pitch = bottomUp_ ? -rowBytes : rowBytes;
        }
    }

    const DWORD pitch_;
    const DWORD height_;
    const bool bottomUp_;
};

}  // namespace

// The pitch is the format's minimum stride; planar 4:2:0 formats are top-down
// only, as their chroma planes follow the luma plane.
HRESULT MFCreate2DMediaBuffer(DWORD dwWidth, DWORD dwHeight, DWORD dwFourCC, BOOL fBottomUp,
                              IMFMediaBuffer** ppBuffer)
{
    if (ppBuffer == nullptr) {
        return E_POINTER;
    }
    *ppBuffer = nullptr;
    LONG stride = 0;
    const HRESULT hr = MFGetStrideForBitmapInfoHeader(dwFourCC, dwWidth, &stride);
    if (FAILED(hr)) {
        return hr;
    }
    const UINT64 pitch = static_cast<UINT64>(std::abs(stride));
    UINT64 length = pitch * dwHeight;
    if (IsPlanar420(dwFourCC)) {
        if (fBottomUp) {
            return E_INVALIDARG;
        }
        length = Planar420Length(pitch, dwWidth, dwHeight);
    }
    if (length > std::numeric_limits<DWORD>::max()) {
        return E_INVALIDARG;
    }
    return CallNoThrow([&] {
        *ppBuffer = new Buffer2D(static_cast<DWORD>(length), static_cast<DWORD>(pitch), dwHeight,
                                 fBottomUp != FALSE);
        return S_OK;
    });
}
