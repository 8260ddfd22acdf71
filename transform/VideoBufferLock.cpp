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
        if (m_bLocked) {
            m_memory = RowsOf2DBuffer(*scanLine0, *stride);
        }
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
    m_memory = Memory{memory, maxLength};
    return S_OK;
}

// Rows may differ in number from the frame's, and in a bottom-up buffer scan
// line 0 is the last of them, so only the buffer can say where its memory
// begins: as many whole rows as its contiguous length holds.
VideoBufferLock::Memory VideoBufferLock::RowsOf2DBuffer(BYTE* scanLine0, LONG pitch) const
{
    DWORD contiguousLength = 0;
    if (pitch == 0 || FAILED(m_p2DBuffer->GetContiguousLength(&contiguousLength))) {
        return Memory{scanLine0, 0};
    }
    const std::uint64_t rowBytes =
        pitch < 0 ? 0 - static_cast<std::uint64_t>(pitch) : static_cast<std::uint64_t>(pitch);
    const std::uint64_t rows = contiguousLength / rowBytes;
    if (rows == 0) {
        return Memory{scanLine0, 0};
    }
    const auto length = static_cast<DWORD>(rows * rowBytes);
    return pitch > 0 ? Memory{scanLine0, length}
                     : Memory{scanLine0 - rowBytes * (rows - 1), length};
}
