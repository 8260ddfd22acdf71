#pragma once
// A scoped lock of a frame buffer that yields the first byte of the top row
// (scan line 0) and the row stride, whether or not the buffer offers rows
// itself (IMF2DBuffer). The buffer is unlocked when the object goes.

#include "platform/mf/MediaBuffer.h"

class VideoBufferLock {
public:
    explicit VideoBufferLock(IMFMediaBuffer* buffer);
    ~VideoBufferLock();
    VideoBufferLock(const VideoBufferLock&) = delete;
    VideoBufferLock& operator=(const VideoBufferLock&) = delete;

    // `defaultStride` and `height` place scan line 0 in a buffer without rows
    // of its own. One lock per object: a second call fails.
    HRESULT Lock(LONG defaultStride, DWORD height, BYTE** scanLine0, LONG* stride);

    // The bytes the locked buffer holds, as the buffer itself tells, never a
    // media type: the memory and maximum length of a plain lock; for a 2-D lock
    // the whole rows of its contiguous length, walked from scan line 0 along the
    // pitch. Nothing before a successful lock, or when a 2-D buffer gives no
    // contiguous length.
    struct Memory {
        BYTE* begin = nullptr;
        DWORD length = 0;
    };
    Memory LockedMemory() const { return m_memory; }

private:
    Memory RowsOf2DBuffer(BYTE* scanLine0, LONG pitch) const;

    ComPtr<IMFMediaBuffer> m_pBuffer;
    ComPtr<IMF2DBuffer> m_p2DBuffer;
    bool m_bLocked = false;
    bool m_bLockCalled = false;
    Memory m_memory;
};
