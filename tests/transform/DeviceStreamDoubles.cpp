/*
 * Makes one chosen step of type handling fail while the steps around it behave normally. The
 * stream defers to DeviceStream except at one index, and the media type keeps its attributes in
 * store_ and refuses one numbered copy. CopyOf fills the new type through the original's
 * CopyAllItems, so this uses up none of the new type's own count.
 */
#include "tests/transform/DeviceStreamDoubles.h"

#include "platform/mf/Errors.h"
#include "platform/mf/Guids.h"

HRESULT FailingTypeStream::GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex,
                                                  IMFMediaType** ppType)
{
    // Every request for this index fails, not just the first, and ppType is left untouched.
    if (dwTypeIndex == failAt) {
        return failure;
    }
    return DeviceStream::GetOutputAvailableType(dwOutputStreamID, dwTypeIndex, ppType);
}

ComPtr<IMFMediaType> CopyFailingMediaType::CopyOf(IMFMediaType* original, int failingCopy)
{
    auto copy = ComPtr<IMFMediaType>::Attach(new CopyFailingMediaType(failingCopy));
    original->CopyAllItems(copy.Get());
    return copy;
}

HRESULT CopyFailingMediaType::QueryInterface(REFIID iid, void** result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IMFAttributes || iid == IID_IMFMediaType) {
        return Answer(static_cast<IMFMediaType*>(this), result);
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

HRESULT CopyFailingMediaType::CopyAllItems(IMFAttributes* destination)
{
    // Counted before comparing: with failingCopy 2, the first copy succeeds, the second fails and
    // the third succeeds again.
    if (++copies_ == failingCopy_) {
        return E_OUTOFMEMORY;
    }
    return store_.CopyAllItems(destination);
}

HRESULT CopyFailingMediaType::GetMajorType(GUID* majorType)
{
    return store_.GetGUID(MF_MT_MAJOR_TYPE, majorType);
}

HRESULT CopyFailingMediaType::IsCompressedFormat(BOOL*)
{
    return E_NOTIMPL;
}

HRESULT CopyFailingMediaType::IsEqual(IMFMediaType*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT CopyFailingMediaType::GetRepresentation(GUID, LPVOID*)
{
    return MF_E_UNSUPPORTED_REPRESENTATION;
}

HRESULT CopyFailingMediaType::FreeRepresentation(GUID, LPVOID)
{
    return MF_E_UNSUPPORTED_REPRESENTATION;
}
