// The media type that MFCreateMediaType hands out: an attribute store with the
// platform's comparison rules.

#include "platform/mf/AttributesImpl.h"
#include "platform/mf/MfApi.h"
#include "platform/mf/NoThrow.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD kAllEqualFlags = MF_MEDIATYPE_EQUAL_MAJOR_TYPES | MF_MEDIATYPE_EQUAL_FORMAT_TYPES |
                                 MF_MEDIATYPE_EQUAL_FORMAT_DATA |
                                 MF_MEDIATYPE_EQUAL_FORMAT_USER_DATA;

// Equal values, or the key absent from both.
bool SameOrBothAbsent(const AttributeItems& ours, const AttributeItems& theirs, REFGUID key)
{
    const AttributeItem* our = FindAttributeItem(ours, key);
    const AttributeItem* their = FindAttributeItem(theirs, key);
    if (our == nullptr || their == nullptr) {
        return our == their;
    }
    return AttributeValuesEqual(our->value, their->value);
}

// The format data leaves out the user data (it has a flag of its own) and the
// frame-rate range, which describes what a source can do, not the format.
AttributeItems FormatData(const AttributeItems& items)
{
    AttributeItems data;
    std::copy_if(items.begin(), items.end(), std::back_inserter(data),
                 [](const AttributeItem& item) {
                     return item.key != MF_MT_USER_DATA && item.key != MF_MT_FRAME_RATE_RANGE_MIN &&
                            item.key != MF_MT_FRAME_RATE_RANGE_MAX;
                 });
    return data;
}

bool HasMajorType(const AttributeItems& items)
{
    const AttributeItem* major = FindAttributeItem(items, MF_MT_MAJOR_TYPE);
    return major != nullptr && std::holds_alternative<GUID>(major->value);
}

class MediaTypeObject final : public AttributesImpl<IMFMediaType> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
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

    HRESULT STDMETHODCALLTYPE GetMajorType(GUID* majorType) override
    {
        return store_.GetGUID(MF_MT_MAJOR_TYPE, majorType);
    }

    // The platform calls a format compressed (temporally: samples depend on
    // earlier ones) unless MF_MT_ALL_SAMPLES_INDEPENDENT is set to a non-zero
    // value. A type without that attribute therefore counts as compressed, and
    // MF_MT_COMPRESSED takes no part in the answer.
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) override
    {
        if (compressed == nullptr) {
            return E_POINTER;
        }
        UINT32 independent = 0;
        if (FAILED(store_.GetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, &independent))) {
            independent = 0;
        }
        *compressed = independent != 0 ? FALSE : TRUE;
        return S_OK;
    }

    // The platform's rules:
    // - both types must have a major type (a GUID); otherwise E_INVALIDARG with
    //   no flags, as for a missing type;
    // - MAJOR_TYPES: the major types are equal;
    // - FORMAT_TYPES: the subtypes are equal, or neither type has one;
    // - FORMAT_DATA: leaving out MF_MT_USER_DATA and the frame-rate range
    //   (MF_MT_FRAME_RATE_RANGE_MIN/MAX), every attribute of the type with fewer
    //   attributes is in the other with an equal value;
    // - FORMAT_USER_DATA: the MF_MT_USER_DATA values are equal, or neither type
    //   has one.
    // Each flag is decided on its own. S_OK when all four hold, S_FALSE otherwise.
    HRESULT STDMETHODCALLTYPE IsEqual(IMFMediaType* other, DWORD* flags) override
    {
        if (flags == nullptr) {
            return E_POINTER;
        }
        *flags = 0;
        if (other == nullptr) {
            return E_INVALIDARG;
        }
        return CallNoThrow([&] {
            AttributeItems ours;
            AttributeItems theirs;
            HRESULT hr = store_.Snapshot(&ours);
            if (SUCCEEDED(hr)) {
                hr = ReadAllAttributeItems(other, &theirs);
            }
            if (FAILED(hr)) {
                return hr;
            }
            if (!HasMajorType(ours) || !HasMajorType(theirs)) {
                return E_INVALIDARG;
            }
            DWORD equal = 0;
            if (SameOrBothAbsent(ours, theirs, MF_MT_MAJOR_TYPE)) {
                equal |= MF_MEDIATYPE_EQUAL_MAJOR_TYPES;
            }
            if (SameOrBothAbsent(ours, theirs, MF_MT_SUBTYPE)) {
                equal |= MF_MEDIATYPE_EQUAL_FORMAT_TYPES;
            }
            BOOL dataMatches = FALSE;
            hr = MatchAttributeItems(FormatData(ours), FormatData(theirs),
                                     MF_ATTRIBUTES_MATCH_SMALLER, &dataMatches);
            if (FAILED(hr)) {
                return hr;
            }
            if (dataMatches) {
                equal |= MF_MEDIATYPE_EQUAL_FORMAT_DATA;
            }
            if (SameOrBothAbsent(ours, theirs, MF_MT_USER_DATA)) {
                equal |= MF_MEDIATYPE_EQUAL_FORMAT_USER_DATA;
            }
            *flags = equal;
            return equal == kAllEqualFlags ? S_OK : S_FALSE;
        });
    }

    // No format structures (video info headers and the like) exist on this
    // machine, so no representation can be built.
    HRESULT STDMETHODCALLTYPE GetRepresentation(GUID, LPVOID*) override
    {
        return MF_E_UNSUPPORTED_REPRESENTATION;
    }
    HRESULT STDMETHODCALLTYPE FreeRepresentation(GUID, LPVOID) override
    {
        return MF_E_UNSUPPORTED_REPRESENTATION;
    }
};

}  // namespace

HRESULT MFCreateMediaType(IMFMediaType** ppMFType)
{
    if (ppMFType == nullptr) {
        return E_POINTER;
    }
    *ppMFType = nullptr;
    return CallNoThrow([&] {
        *ppMFType = new MediaTypeObject();
        return S_OK;
    });
}
