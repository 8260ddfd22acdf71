#include "transform/VideoBufferLock.h"

#include "platform/mf/Errors.h"

#include <cstdint>

VideoBufferLock::VideoBufferLock(IMFMediaBuffer* buffer) : m_pBuffer(buffer)
{
    // A buffer without rows of its own is not an error: Lock places them.
    m_pBuffer.As(&m_p2DBuffer);
}

VideoBufferLock::~VideoBufferLock()
{
    if (m_bLocked) {
        if (m_p2DBuffer) {
            m_p2DBuffer->Unlock2D();
        } else {
            m_pBuffer->Unlock();
        }
    }
    m_pBuffer.Reset();
    m_p2DBuffer.Reset();
}

// A bottom-up image in a flat buffer has its top row last: scan line 0 lies
// |stride| × (height − 1) bytes in, and the rows run backwards from there. The
// buffer must hold all `height` rows, or scan line 0 (and every row walked from
// it) would lie outside its memory; such a lock fails and leaves it unlocked.
HRESULT VideoBufferLock::Lock(LONG defaultStride, DWORD height, BYTE** scanLine0, LONG* stride)
{
    if (m_bLockCalled) {
        return MF_E_INVALIDREQUEST;
    }
    m_bLockCalled = true;
    if (m_p2DBuffer) {
        const HRESULT hr = m_p2DBuffer->Lock2D(scanLine0, stride);
        m_bLocked = SUCCEEDED(hr);
        return hr;
    }
    BYTE* memory = nullptr;
    DWORD maxLength = 0;
    const HRESULT hr = m_pBuffer->Lock(&memory, &maxLength, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    if (defaultStride >= 0) {
        *scanLine0 = memory;
    } else {
        const std::uint64_t rowBytes = 0 - static_cast<std::uint64_t>(defaultStride);
        if (rowBytes * height > maxLength) {
            m_pBuffer->Unlock();
            return MF_E_BUFFERTOOSMALL;
        }
        *scanLine0 = height == 0 ? memory : memory + rowBytes * (height - 1);
    }
    *stride = defaultStride;
    m_bLocked = true;
    return S_OK;
}
