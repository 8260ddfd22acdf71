// Media-type negotiation. The type lists are built from the camera's device
// stream; until that discovery exists no type is offered or accepted.

#include "transform/Mft0.h"

HRESULT CMft0::GetInputAvailableType(DWORD, DWORD, IMFMediaType**)
{
    return E_NOTIMPL;
}

HRESULT CMft0::GetOutputAvailableType(DWORD, DWORD, IMFMediaType**)
{
    return E_NOTIMPL;
}

HRESULT CMft0::SetInputType(DWORD, IMFMediaType*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CMft0::SetOutputType(DWORD, IMFMediaType*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CMft0::GetInputCurrentType(DWORD, IMFMediaType**)
{
    return E_NOTIMPL;
}

HRESULT CMft0::GetOutputCurrentType(DWORD, IMFMediaType**)
{
    return E_NOTIMPL;
}
