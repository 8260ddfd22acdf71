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

private:
    ComPtr<IMFMediaBuffer> m_pBuffer;
    ComPtr<IMF2DBuffer> m_p2DBuffer;
    bool m_bLocked = false;
    bool m_bLockCalled = false;
};
