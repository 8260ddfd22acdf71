// The plain attribute store that MFCreateAttributes hands out.

#include "platform/mf/AttributesImpl.h"
#include "platform/mf/MfApi.h"
#include "platform/mf/NoThrow.h"

namespace {

class AttributesObject final : public AttributesImpl<IMFAttributes> {
public:
    explicit AttributesObject(std::size_t initialCapacity) : AttributesImpl(initialCapacity) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        // Both interfaces get the same pointer, which keeps the object's COM identity stable for
        // comparisons through IUnknown.
        if (iid == IID_IUnknown || iid == IID_IMFAttributes) {
            return Answer(static_cast<IMFAttributes*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
};

}  // namespace

HRESULT MFCreateAttributes(IMFAttributes** ppMFAttributes, UINT32 cInitialSize)
{
    if (ppMFAttributes == nullptr) {
        return E_POINTER;
    }
    *ppMFAttributes = nullptr;
    // Creating the object may throw. The output was set to null beforehand, so it stays null in
    // that case. On success the caller owns the one reference the object starts with and needs no
    // AddRef.
    return CallNoThrow([&] {
        *ppMFAttributes = new AttributesObject(cInitialSize);
        return S_OK;
    });
}
