#pragma once
// Reading and writing the frame bytes of a locked media buffer, always within
// the buffer's own memory, whichever way its rows run and however many it has.

#include "platform/mf/MediaBuffer.h"

#include <opencv2/core.hpp>

// A buffer as its lock gave it: scan line 0 is the first byte of the top row;
// a negative stride means the top row is the last in memory. The memory is
// what the buffer itself says it holds (VideoBufferLock::LockedMemory); every
// access stays inside it.
struct LockedFrame {
    BYTE* scanLine0;
    LONG stride;
    BYTE* memory;
    DWORD memoryLength;
};

// The bytes from scan line 0 to the end of the buffer's memory.
DWORD BytesFromScanLine0(const LockedFrame& frame);

// Converts the YUY2 frame of `width` × `height` pixels into `bgr` (already that
// size). MF_E_BUFFERTOOSMALL when the rows do not fit in the buffer's memory.
HRESULT ConvertYuy2ToBgr(const LockedFrame& frame, DWORD width, DWORD height, cv::Mat& bgr);

// Packs `image` (8-bit BGR) as YUY2 and sets the output's current length: rows
// back to back from scan line 0 for top-down rows, along the stride for
// bottom-up ones. MF_E_BUFFERTOOSMALL, with nothing written, when the packed
// frame exceeds the buffer's maximum length or a row would leave its memory.
HRESULT PackYuy2Output(const cv::Mat& image, IMFMediaBuffer* output, const LockedFrame& out);

// Copies the input's memory, up to its current length, to the output's memory.
HRESULT CopyFrameBytes(IMFMediaBuffer* input, const LockedFrame& in, IMFMediaBuffer* output,
                       const LockedFrame& out);
