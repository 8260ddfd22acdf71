// The transform's attribute store and its input-stream store, through which the
// frame server connects the camera's device stream.

#include "diagnostics/ResultLog.h"
#include "platform/mf/MfApi.h"
#include "transform/Mft0.h"

namespace {

constexpr const WCHAR* kHardwareUrl = u"VeyraMFT";

// The store stays in the object even when an item could not be set: later
// calls hand out what was made.
HRESULT CreateTransformStore(ComPtr<IMFAttributes>& store)
{
    HRESULT hr = MFCreateAttributes(store.ReleaseAndGetAddressOf(), 3);
    if (FAILED(hr)) {
        return hr;
    }
    hr = store->SetUINT32(MF_TRANSFORM_ASYNC, 0);
    if (SUCCEEDED(hr)) {
        hr = store->SetString(MFT_ENUM_HARDWARE_URL_Attribute, kHardwareUrl);
    }
    if (SUCCEEDED(hr)) {
        hr = store->SetUINT32(MFT_SUPPORT_DYNAMIC_FORMAT_CHANGE, 1);
    }
    return hr;
}

HRESULT CreateInputStreamStore(ComPtr<IMFAttributes>& store)
{
    HRESULT hr = MFCreateAttributes(store.ReleaseAndGetAddressOf(), 2);
    if (FAILED(hr)) {
        return hr;
    }
    hr = store->SetUINT32(MFT_SUPPORT_DYNAMIC_FORMAT_CHANGE, 1);
    if (SUCCEEDED(hr)) {
        hr = store->SetString(MFT_ENUM_HARDWARE_URL_Attribute, kHardwareUrl);
    }
    return hr;
}

}  // namespace

HRESULT CMft0::GetAttributes(IMFAttributes** pAttributes)
{
    HRESULT hr = S_OK;
    if (pAttributes == nullptr) {
        hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
    } else {
        if (!m_pAttributes) {
            hr = CreateTransformStore(m_pAttributes);
            if (FAILED(hr)) {
                hr = VEYRA_REPORT_FAILURE(hr);
            }
        }
        if (SUCCEEDED(hr)) {
            m_pAttributes.CopyTo(pAttributes);
        }
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

HRESULT CMft0::GetInputStreamAttributes(DWORD dwInputStreamID, IMFAttributes** pAttributes)
{
    HRESULT hr = S_OK;
    if (dwInputStreamID != 0) {
        hr = MF_E_INVALIDSTREAMNUMBER;
    } else if (pAttributes == nullptr) {
        hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
    } else {
        if (!m_pInputStreamAttributes) {
            hr = CreateInputStreamStore(m_pInputStreamAttributes);
            if (FAILED(hr)) {
                hr = VEYRA_REPORT_FAILURE(hr);
            }
        }
        if (SUCCEEDED(hr)) {
            m_pInputStreamAttributes.CopyTo(pAttributes);
        }
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}

// There is no output-stream store of its own: the output stream shares the
// input stream's.
HRESULT CMft0::GetOutputStreamAttributes(DWORD dwOutputStreamID, IMFAttributes** pAttributes)
{
    HRESULT hr = S_OK;
    if (dwOutputStreamID != 0) {
        hr = MF_E_INVALIDSTREAMNUMBER;
    } else if (pAttributes == nullptr) {
        hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
    } else if (!m_pInputStreamAttributes) {
        hr = VEYRA_REPORT_FAILURE(E_INVALIDARG);
    } else {
        m_pInputStreamAttributes.CopyTo(pAttributes);
    }
    VEYRA_LOG_EXIT(hr);
    return hr;
}
