#pragma once
// The value of one attribute item held as a C++ value, and the conversions to
// and from the PROPVARIANT form that crosses the IMFAttributes interface.

#include "platform/mf/Attributes.h"

#include <string>
#include <variant>
#include <vector>

// Alternatives in the order of MF_ATTRIBUTE_TYPE's seven types.
using AttributeValue = std::variant<UINT32, UINT64, double, GUID, std::u16string,
                                    std::vector<UINT8>, ComPtr<IUnknown>>;

struct AttributeItem {
    GUID key;
    AttributeValue value;
};
using AttributeItems = std::vector<AttributeItem>;

MF_ATTRIBUTE_TYPE AttributeTypeOf(const AttributeValue& value);

// Equal type and equal value; objects are equal when they are the same COM object.
bool AttributeValuesEqual(const AttributeValue& a, const AttributeValue& b);

// MF_E_INVALIDTYPE for a type an attribute cannot hold, E_POINTER for a string,
// GUID, blob or object pointer that is null.
HRESULT AttributeValueFromPropVariant(const PROPVARIANT& source, AttributeValue* value);

// The destination receives its own copy (task memory, a new reference).
HRESULT AttributeValueToPropVariant(const AttributeValue& value, PROPVARIANT* destination);

// Reads every item of any attribute store through its interface, holding its
// lock so that the items form one consistent picture.
HRESULT ReadAllAttributeItems(IMFAttributes* store, AttributeItems* items);

const AttributeItem* FindAttributeItem(const AttributeItems& items, REFGUID key);

// The rules of MF_ATTRIBUTES_MATCH_TYPE; E_INVALIDARG for a match type outside them.
HRESULT MatchAttributeItems(const AttributeItems& ours, const AttributeItems& theirs,
                            MF_ATTRIBUTES_MATCH_TYPE matchType, BOOL* matches);
