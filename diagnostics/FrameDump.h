#pragma once
// Raw frame dumps for debugging: a frame buffer written to a file whose name
// carries the frame size and pixel format. Paths are Windows paths in the
// platform prefix; records go to the process logger.

#include "platform/com/Guid.h"
#include "platform/com/WinTypes.h"

// Writes the frame to "<prefix>_<w>x<h>.<format>" (".bgr24", ".yuy2",
// "_i420.yuv", ".nv12", ".mjpg", ".unknown_color_format" by the subtype), at
// most the bytes a frame of that size and format holds (all iBufferLen bytes
// for MJPG and unknown formats). A name that would not fit 255 characters is
// not written to.
void dump_buffer(const char* szPathPrefix, const GUID& subtype, const BYTE* pBuffer,
                 UINT32 iBufferLen, UINT32 uiWidth, UINT32 uiHeight);

// Writes iBufLen bytes to a new (or truncated) file. Failures of the file are
// not reported; null arguments or a length below 1 write nothing.
void dump_buffer_path(const char* szFilePath, const BYTE* pBuf, int iBufLen);
