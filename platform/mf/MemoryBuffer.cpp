// The flat buffer that MFCreateMemoryBuffer hands out.

#include "platform/mf/MediaBufferImpl.h"
#include "platform/mf/MfApi.h"
#include "platform/mf/NoThrow.h"

namespace {

class MemoryBuffer final : public MediaBufferImpl<> {
public:
    // The buffer starts with room but no valid bytes: its current length is 0 until a writer calls
    // SetCurrentLength.
    explicit MemoryBuffer(DWORD maxLength) : MediaBufferImpl(maxLength, 0) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IMFMediaBuffer) {
            return Answer(static_cast<IMFMediaBuffer*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
};

}  // namespace

HRESULT MFCreateMemoryBuffer(DWORD cbMaxLength, IMFMediaBuffer** ppBuffer)
{
    if (ppBuffer == nullptr) {
        return E_POINTER;
    }
    *ppBuffer = nullptr;
    // If the allocation throws, the assignment is not reached, so the caller gets an error code
    // together with the null pointer stored above.
    return CallNoThrow([&] {
        *ppBuffer = new MemoryBuffer(cbMaxLength);
        return S_OK;
    });
}
