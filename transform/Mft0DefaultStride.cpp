// The row stride of the current input type, which places scan line 0 in
// frame buffers that have no rows of their own.

#include "platform/mf/MfApi.h"
#include "transform/Mft0.h"

// A computed stride stays in the type (also an entry of the input type list),
// so each type computes it once.
HRESULT CMft0::GetDefaultStride(LONG* plStride)
{
    UINT32 stored = 0;
    HRESULT hr = m_pInputType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stored);
    if (SUCCEEDED(hr)) {
        *plStride = static_cast<LONG>(stored);
        return hr;
    }
    GUID subtype = GUID_NULL;
    hr = m_pInputType->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (FAILED(hr)) {
        return hr;
    }
    UINT32 width = 0;
    UINT32 height = 0;
    hr = MFGetAttributeSize(m_pInputType.Get(), MF_MT_FRAME_SIZE, &width, &height);
    if (FAILED(hr)) {
        return hr;
    }
    LONG stride = 0;
    hr = MFGetStrideForBitmapInfoHeader(subtype.Data1, width, &stride);
    if (FAILED(hr)) {
        return hr;
    }
    m_pInputType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
    *plStride = stride;
    return S_OK;
}
