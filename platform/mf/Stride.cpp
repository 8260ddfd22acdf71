// Minimum row strides of the formats this machine's buffers hold.

#include "platform/mf/MfApi.h"

#include <cstdint>
#include <limits>

namespace {

constexpr UINT64 AlignToDword(UINT64 bytes)
{
    return (bytes + 3) & ~UINT64{3};
}

}  // namespace

// RGB rows follow the bitmap (DIB) rule the function is named after: each row
// is padded to a whole DWORD. The packed 4:2:2 formats hold two pixels in four
// bytes, so an odd width takes a whole last pair. The planar 4:2:0 formats
// answer the stride of their luma plane, one byte per pixel. MJPG has no rows;
// here it answers the stride of a packed 16-bit top-down frame, the layout its
// decoded frames take, so that types without MF_MT_DEFAULT_STRIDE still get one.
// Strides are positive (top-down); a bottom-up buffer negates its own pitch.
HRESULT MFGetStrideForBitmapInfoHeader(DWORD format, DWORD dwWidth, LONG* pStride)
{
    if (pStride == nullptr) {
        return E_POINTER;
    }
    const UINT64 width = dwWidth;
    UINT64 stride = 0;
    switch (format) {
        case D3DFMT_R8G8B8:
            stride = AlignToDword(width * 3);
            break;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            stride = width * 4;
            break;
        case MakeFourCC('Y', 'U', 'Y', '2'):
        case MakeFourCC('U', 'Y', 'V', 'Y'):
            stride = (width + 1) / 2 * 4;
            break;
        case MakeFourCC('N', 'V', '1', '2'):
        case MakeFourCC('I', '4', '2', '0'):
        case MakeFourCC('I', 'Y', 'U', 'V'):
        case MakeFourCC('Y', 'V', '1', '2'):
            stride = width;
            break;
        case MakeFourCC('M', 'J', 'P', 'G'):
            stride = width * 2;
            break;
        default:
            return MF_E_INVALIDMEDIATYPE;
    }
    if (stride > static_cast<UINT64>(std::numeric_limits<LONG>::max())) {
        return E_INVALIDARG;
    }
    *pStride = static_cast<LONG>(stride);
    return S_OK;
}
