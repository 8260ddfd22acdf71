#pragma once
// Creation functions of the Media Foundation platform.

#include "platform/mf/Errors.h"
#include "platform/mf/Guids.h"
#include "platform/mf/MediaType.h"
#include "platform/mf/Sample.h"

extern "C" {
HRESULT MFCreateAttributes(IMFAttributes** ppMFAttributes, UINT32 cInitialSize);
HRESULT MFCreateMediaType(IMFMediaType** ppMFType);
HRESULT MFCreateSample(IMFSample** ppIMFSample);
HRESULT MFCreateMemoryBuffer(DWORD cbMaxLength, IMFMediaBuffer** ppBuffer);
// A buffer that offers IMF2DBuffer; fBottomUp gives it a negative pitch.
HRESULT MFCreate2DMediaBuffer(DWORD dwWidth, DWORD dwHeight, DWORD dwFourCC, BOOL fBottomUp,
                              IMFMediaBuffer** ppBuffer);
// The minimum stride of one row of a packed or planar format, by FOURCC or D3D format.
HRESULT MFGetStrideForBitmapInfoHeader(DWORD format, DWORD dwWidth, LONG* pStride);
}
