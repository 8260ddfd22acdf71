/*
 * Converts attribute values between PROPVARIANT and the C++ variant, and compares single values
 * and whole item lists. Data is copied into the variant on the way in and into fresh task memory
 * on the way out, so neither form borrows the other's strings or blobs. Reading a store passes its
 * items through the inbound conversion while the store is locked and yields a plain list. Matching
 * then works on two such lists without calling a store: it looks up keys one by one and compares
 * type first, then content, or COM identity for objects.
 */
#include "platform/mf/AttributeValue.h"

#include "platform/com/TaskMemory.h"
#include "platform/mf/Errors.h"
#include "platform/mf/ScopedLocks.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Merges several lambdas into one callable by inheriting from them and exposing their call
// operators as one overload set, so std::visit picks the lambda by the type of the held
// alternative.
template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// For compilers that deduce no aggregate's arguments (clang before 17).
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// COM identity: two interface pointers name one object when their IUnknown
// pointers are the same.
IUnknown* IdentityOf(IUnknown* object)
{
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) {
        return object;
    }
    // The reference is dropped at once because the result is only compared, not called through;
    // the caller's own pointer keeps the object alive meanwhile.
    identity->Release();
    return identity;
}

bool SameObject(IUnknown* a, IUnknown* b)
{
    // Equal pointers settle the question without a QueryInterface. Unequal ones may still be two
    // interfaces of one object, so their identities decide.
    return a == b || IdentityOf(a) == IdentityOf(b);
}

// Every item of `subset` is in `superset` with an equal value.
bool ContainsAll(const AttributeItems& superset, const AttributeItems& subset)
{
    // A missing key counts as a mismatch, and an empty subset gives true.
    return std::all_of(subset.begin(), subset.end(), [&](const AttributeItem& item) {
        const AttributeItem* other = FindAttributeItem(superset, item.key);
        return other != nullptr && AttributeValuesEqual(item.value, other->value);
    });
}

// Keys held by one side only are ignored, so scanning ours alone is enough, and two lists without
// a common key count as equal.
bool SharedItemsEqual(const AttributeItems& ours, const AttributeItems& theirs)
{
    return std::all_of(ours.begin(), ours.end(), [&](const AttributeItem& item) {
        const AttributeItem* other = FindAttributeItem(theirs, item.key);
        return other == nullptr || AttributeValuesEqual(item.value, other->value);
    });
}

}  // namespace

MF_ATTRIBUTE_TYPE AttributeTypeOf(const AttributeValue& value)
{
    // Indexed by the variant's alternative number, so this table and the alternatives of
    // AttributeValue must change together. A GUID, for example, is alternative 3 and gives
    // MF_ATTRIBUTE_GUID.
    static constexpr MF_ATTRIBUTE_TYPE kTypes[] = {
        MF_ATTRIBUTE_UINT32, MF_ATTRIBUTE_UINT64, MF_ATTRIBUTE_DOUBLE,  MF_ATTRIBUTE_GUID,
        MF_ATTRIBUTE_STRING, MF_ATTRIBUTE_BLOB,   MF_ATTRIBUTE_IUNKNOWN};
    return kTypes[value.index()];
}

bool AttributeValuesEqual(const AttributeValue& a, const AttributeValue& b)
{
    return std::visit(Overloaded{
                          [](const ComPtr<IUnknown>& x, const ComPtr<IUnknown>& y) {
                              // For two objects this overload and the generic one fit equally
                              // well, and the non-template one wins; otherwise the raw pointers
                              // would be compared.
                              return SameObject(x.Get(), y.Get());
                          },
                          [](const auto& x, const auto& y) {
                              // std::visit instantiates this for every pair of alternatives, and
                              // mixed pairs have to compile too. They are unequal even when the
                              // numbers agree: UINT32 5 does not equal UINT64 5.
                              if constexpr (std::is_same_v<decltype(x), decltype(y)>) {
                                  return x == y;
                              } else {
                                  return false;
                              }
                          },
                      },
                      a, b);
}

// The type assigned selects the variant's alternative. Each error return comes before the
// assignment, so a refused source leaves the old value in place.
HRESULT AttributeValueFromPropVariant(const PROPVARIANT& source, AttributeValue* value)
{
    switch (source.vt) {
        case VT_UI4:
            *value = source.ulVal;
            return S_OK;
        case VT_UI8:
            *value = static_cast<UINT64>(source.uhVal);
            return S_OK;
        case VT_R8:
            *value = source.dblVal;
            return S_OK;
        case VT_CLSID:
            if (source.puuid == nullptr) {
                return E_POINTER;
            }
            *value = *source.puuid;
            return S_OK;
        case VT_LPWSTR:
            if (source.pwszVal == nullptr) {
                return E_POINTER;
            }
            *value = std::u16string(source.pwszVal);
            return S_OK;
        case VT_VECTOR | VT_UI1:
            // A null pointer is accepted with a count of zero and becomes an empty blob, the form
            // AttributeValueToPropVariant writes for one.
            if (source.caub.pElems == nullptr && source.caub.cElems != 0) {
                return E_POINTER;
            }
            *value =
                std::vector<UINT8>(source.caub.pElems, source.caub.pElems + source.caub.cElems);
            return S_OK;
        case VT_UNKNOWN:
            if (source.punkVal == nullptr) {
                return E_POINTER;
            }
            *value = ComPtr<IUnknown>(source.punkVal);
            return S_OK;
        default:
            return MF_E_INVALIDTYPE;
    }
}

HRESULT AttributeValueToPropVariant(const AttributeValue& value, PROPVARIANT* destination)
{
    // Initialises without freeing, so the destination must not own anything yet. The lambdas that
    // allocate set vt only once they have their memory, so running out of it leaves an empty
    // PROPVARIANT that can still be cleared.
    PropVariantInit(destination);
    return std::visit(Overloaded{
                          [&](UINT32 number) {
                              destination->vt = VT_UI4;
                              destination->ulVal = number;
                              return S_OK;
                          },
                          [&](UINT64 number) {
                              destination->vt = VT_UI8;
                              destination->uhVal = number;
                              return S_OK;
                          },
                          [&](double number) {
                              destination->vt = VT_R8;
                              destination->dblVal = number;
                              return S_OK;
                          },
                          [&](const GUID& guid) {
                              auto* copy = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
                              if (copy == nullptr) {
                                  return E_OUTOFMEMORY;
                              }
                              *copy = guid;
                              destination->vt = VT_CLSID;
                              destination->puuid = copy;
                              return S_OK;
                          },
                          [&](const std::u16string& text) {
                              // Counts the terminator, which c_str() supplies: "abc" takes (3 + 1)
                              // * 2 = 8 bytes.
                              const SIZE_T bytes = (text.size() + 1) * sizeof(WCHAR);
                              auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
                              if (copy == nullptr) {
                                  return E_OUTOFMEMORY;
                              }
                              std::memcpy(copy, text.c_str(), bytes);
                              destination->vt = VT_LPWSTR;
                              destination->pwszVal = copy;
                              return S_OK;
                          },
                          [&](const std::vector<UINT8>& blob) {
                              UCHAR* copy = nullptr;
                              // An empty blob needs no allocation and goes out as a null pointer
                              // with a count of zero.
                              if (!blob.empty()) {
                                  copy = static_cast<UCHAR*>(CoTaskMemAlloc(blob.size()));
                                  if (copy == nullptr) {
                                      return E_OUTOFMEMORY;
                                  }
                                  std::memcpy(copy, blob.data(), blob.size());
                              }
                              destination->vt = VT_VECTOR | VT_UI1;
                              destination->caub.cElems = static_cast<ULONG>(blob.size());
                              destination->caub.pElems = copy;
                              return S_OK;
                          },
                          [&](const ComPtr<IUnknown>& object) {
                              destination->vt = VT_UNKNOWN;
                              return object.CopyTo(&destination->punkVal);
                          },
                      },
                      value);
}

// Stops at the first failure and returns its code; the list then holds the items read before it,
// so callers should use it only on success.
HRESULT ReadAllAttributeItems(IMFAttributes* store, AttributeItems* items)
{
    items->clear();
    // Growing the list may throw; the store is unlocked all the same.
    const ScopedStoreLock lock(store);
    HRESULT hr = lock.Result();
    if (FAILED(hr)) {
        return hr;
    }
    UINT32 count = 0;
    hr = store->GetCount(&count);
    for (UINT32 index = 0; SUCCEEDED(hr) && index < count; ++index) {
        AttributeItem item{};
        PROPVARIANT value;
        PropVariantInit(&value);
        hr = store->GetItemByIndex(index, &item.key, &value);
        if (SUCCEEDED(hr)) {
            hr = AttributeValueFromPropVariant(value, &item.value);
        }
        // The conversion took its own copy, so what GetItemByIndex returned is freed here, also
        // when the conversion refused the type.
        PropVariantClear(&value);
        if (SUCCEEDED(hr)) {
            items->push_back(std::move(item));
        }
    }
    return hr;
}

// Linear search. The pointer refers into the list itself and is valid only until the list changes;
// null means the key is absent.
const AttributeItem* FindAttributeItem(const AttributeItems& items, REFGUID key)
{
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const AttributeItem& item) { return item.key == key; });
    return found == items.end() ? nullptr : &*found;
}

// Take ours {A=1, B=2} and theirs {A=1}. OUR_ITEMS fails because B is missing from theirs, and so
// does ALL_ITEMS. THEIR_ITEMS and INTERSECTION match, and SMALLER matches because theirs, with one
// item against two, is the list checked.
HRESULT MatchAttributeItems(const AttributeItems& ours, const AttributeItems& theirs,
                            MF_ATTRIBUTES_MATCH_TYPE matchType, BOOL* matches)
{
    bool result = false;
    switch (matchType) {
        case MF_ATTRIBUTES_MATCH_OUR_ITEMS:
            result = ContainsAll(theirs, ours);
            break;
        case MF_ATTRIBUTES_MATCH_THEIR_ITEMS:
            result = ContainsAll(ours, theirs);
            break;
        case MF_ATTRIBUTES_MATCH_ALL_ITEMS:
            result = ContainsAll(theirs, ours) && ContainsAll(ours, theirs);
            break;
        case MF_ATTRIBUTES_MATCH_INTERSECTION:
            result = SharedItemsEqual(ours, theirs);
            break;
        case MF_ATTRIBUTES_MATCH_SMALLER:
            // With equal counts either side may serve as the smaller one: both
            // choices give the same answer, since the keys of a store are unique.
            result =
                theirs.size() < ours.size() ? ContainsAll(ours, theirs) : ContainsAll(theirs, ours);
            break;
        default:
            // Leaves *matches unwritten.
            return E_INVALIDARG;
    }
    *matches = result ? TRUE : FALSE;
    return S_OK;
}
