/*
 * Keeps COM initialised for an object's life and creates the registered transform, which needs COM
 * ready on the calling thread.
 */
#include "tools/frameserver/TransformFactory.h"

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "veyra/IMft0.h"

namespace veyra::frameserver {

ComApartment::ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}

ComApartment::~ComApartment()
{
    // CoUninitialize must balance successful calls only, S_FALSE included.
    if (SUCCEEDED(result_)) {
        CoUninitialize();
    }
}

HRESULT CreateTransform(ComPtr<IMFTransform>& transform)
{
    return CoCreateInstance(CLSID_Mft0, nullptr, CLSCTX_INPROC_SERVER, IID_IMFTransform,
                            reinterpret_cast<void**>(transform.ReleaseAndGetAddressOf()));
}

}  // namespace veyra::frameserver
