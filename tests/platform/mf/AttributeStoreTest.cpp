/*
 * Covers the single-threaded behaviour of an attribute store: typed values round trip, items keep
 * their order, bad input is refused, and comparing and copying work as COM callers expect. Most
 * tests use the fixture's fresh store_; two parameterised suites build their own, one running
 * every typed getter against every stored type and the other feeding SetItem accepted and refused
 * variants. TrackedObject reports its destruction through a flag, which lets tests check the
 * references a store holds. Strings, blobs and interfaces handed out by the store belong to the
 * caller, so the tests free or release them.
 */
#include "platform/com/TaskMemory.h"
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Win32 error 122 (0x7A) in HRESULT form: the failure bit, facility 7, and the code in the low
// word.
constexpr HRESULT kBufferTooShort = MakeHResult(0x8007007A);  // E_NOT_SUFFICIENT_BUFFER

class AttributeStoreTest : public ::testing::Test {
protected:
    ComPtr<IMFAttributes> store_ = NewAttributes();
};

TEST_F(AttributeStoreTest, NumbersAndGuidsRoundTrip)
{
    // All bits set, and below a value that needs more than 32 bits, would expose sign or width
    // errors in storage.
    ASSERT_EQ(store_->SetUINT32(kKeyA, 0xFFFFFFFFu), S_OK);
    ASSERT_EQ(store_->SetUINT64(kKeyB, 0x1234567890ABCDEFull), S_OK);
    ASSERT_EQ(store_->SetDouble(kKeyC, -2.5), S_OK);
    ASSERT_EQ(store_->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12), S_OK);

    UINT32 u32 = 0;
    UINT64 u64 = 0;
    double real = 0;
    GUID guid{};
    EXPECT_EQ(store_->GetUINT32(kKeyA, &u32), S_OK);
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    EXPECT_EQ(store_->GetUINT64(kKeyB, &u64), S_OK);
    EXPECT_EQ(u64, 0x1234567890ABCDEFull);
    EXPECT_EQ(store_->GetDouble(kKeyC, &real), S_OK);
    EXPECT_EQ(real, -2.5);
    EXPECT_EQ(store_->GetGUID(MF_MT_SUBTYPE, &guid), S_OK);
    EXPECT_EQ(guid, MFVideoFormat_NV12);
}

TEST_F(AttributeStoreTest, StringRoundTripsThroughEveryGetter)
{
    ASSERT_EQ(store_->SetString(kKeyA, u"Veyra"), S_OK);
    UINT32 length = 0;
    EXPECT_EQ(store_->GetStringLength(kKeyA, &length), S_OK);
    EXPECT_EQ(length, 5u);

    // Five characters and the terminator. The buffer size counts the terminator, while the
    // reported length does not.
    WCHAR exact[6] = {};
    length = 0;
    EXPECT_EQ(store_->GetString(kKeyA, exact, 6, &length), S_OK);
    EXPECT_EQ(std::u16string(exact), u"Veyra");
    EXPECT_EQ(length, 5u);
    // The length pointer is optional.
    EXPECT_EQ(store_->GetString(kKeyA, exact, 6, nullptr), S_OK);

    // Room for the five letters but not for the terminator, which must be refused and not cut
    // short.
    WCHAR shorter[5] = {};
    EXPECT_EQ(store_->GetString(kKeyA, shorter, 5, &length), kBufferTooShort);

    LPWSTR allocated = nullptr;
    length = 0;
    EXPECT_EQ(store_->GetAllocatedString(kKeyA, &allocated, &length), S_OK);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::u16string(allocated), u"Veyra");
    EXPECT_EQ(length, 5u);
    // The getter allocates with the COM task allocator and hands over ownership, so CoTaskMemFree
    // is the matching release.
    CoTaskMemFree(allocated);
}

TEST_F(AttributeStoreTest, EmptyStringRoundTrips)
{
    ASSERT_EQ(store_->SetString(kKeyA, u""), S_OK);
    LPWSTR allocated = nullptr;
    // A non-zero start proves that the length 0 is really written.
    UINT32 length = 99;
    ASSERT_EQ(store_->GetAllocatedString(kKeyA, &allocated, &length), S_OK);
    // Even an empty string comes back as an allocated buffer that holds its terminator, so callers
    // can read it without a null check.
    EXPECT_EQ(allocated[0], u'\0');
    EXPECT_EQ(length, 0u);
    CoTaskMemFree(allocated);
}

TEST_F(AttributeStoreTest, BlobRoundTripsThroughEveryGetter)
{
    const UINT8 bytes[] = {9, 8, 7, 6};
    ASSERT_EQ(store_->SetBlob(kKeyA, bytes, 4), S_OK);
    UINT32 size = 0;
    EXPECT_EQ(store_->GetBlobSize(kKeyA, &size), S_OK);
    EXPECT_EQ(size, 4u);

    UINT8 exact[4] = {};
    size = 0;
    EXPECT_EQ(store_->GetBlob(kKeyA, exact, 4, &size), S_OK);
    EXPECT_EQ(std::memcmp(exact, bytes, 4), 0);
    EXPECT_EQ(size, 4u);
    // A blob has no terminator, so four bytes of room are exactly enough; the size pointer is
    // optional here as well.
    EXPECT_EQ(store_->GetBlob(kKeyA, exact, 4, nullptr), S_OK);
    EXPECT_EQ(store_->GetBlob(kKeyA, exact, 3, &size), kBufferTooShort);

    UINT8* allocated = nullptr;
    size = 0;
    EXPECT_EQ(store_->GetAllocatedBlob(kKeyA, &allocated, &size), S_OK);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(allocated, bytes, 4), 0);
    CoTaskMemFree(allocated);
}

TEST_F(AttributeStoreTest, EmptyBlobRoundTrips)
{
    // A null pointer is accepted when the size is 0.
    ASSERT_EQ(store_->SetBlob(kKeyA, nullptr, 0), S_OK);
    UINT8* allocated = nullptr;
    UINT32 size = 99;
    ASSERT_EQ(store_->GetAllocatedBlob(kKeyA, &allocated, &size), S_OK);
    // The result is non-null even with no bytes to copy, so an empty blob still yields a pointer
    // that the caller has to free.
    EXPECT_NE(allocated, nullptr);
    EXPECT_EQ(size, 0u);
    CoTaskMemFree(allocated);
}

TEST_F(AttributeStoreTest, StringsAndBlobsAreCopiedOnSet)
{
    std::u16string text = u"abc";
    std::vector<UINT8> bytes = {1, 2};
    store_->SetString(kKeyA, text.c_str());
    store_->SetBlob(kKeyB, bytes.data(), 2);
    // Changes the sources after the set calls. A store that kept the pointers would now return
    // "Xbc" and 0xFF.
    text[0] = u'X';
    bytes[0] = 0xFF;
    WCHAR stored[4] = {};
    UINT8 blob[2] = {};
    store_->GetString(kKeyA, stored, 4, nullptr);
    store_->GetBlob(kKeyB, blob, 2, nullptr);
    EXPECT_EQ(std::u16string(stored), u"abc");
    EXPECT_EQ(blob[0], 1);
}

TEST_F(AttributeStoreTest, GetUnknownAsksTheStoredObjectForTheInterface)
{
    bool destroyed = false;
    auto* object = new TrackedObject(&destroyed);
    ASSERT_EQ(store_->SetUnknown(kKeyA, object), S_OK);
    // The store took its own reference in SetUnknown. Dropping the creator's leaves the store as
    // the only owner, so the object's lifetime now follows the store.
    object->Release();

    ITestMarker* marker = nullptr;
    ASSERT_EQ(store_->GetUnknown(kKeyA, ITestMarker::kIid, reinterpret_cast<void**>(&marker)),
              S_OK);
    EXPECT_EQ(marker->Marker(), 42);
    marker->Release();

    // Starts non-null, so that the check below proves a failed query clears the out pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(store_->GetUnknown(kKeyA, IID_IMFAttributes, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_FALSE(destroyed);
    // Releasing the store gives up the last reference. The flag was still false just before, so
    // neither the successful query nor the failed one upset the count.
    store_.Reset();
    EXPECT_TRUE(destroyed);
}

// The seven typed getters, so that each stored type can be read with every one.
struct TypedGetter {
    MF_ATTRIBUTE_TYPE type;
    std::function<HRESULT(IMFAttributes*, REFGUID)> get;
};

// Pairs each getter with the one stored type it accepts and keeps only its HRESULT. The fixed
// buffers of 16 are larger than anything StoreOfType stores, so a getter of the right type returns
// S_OK and never fails for lack of room.
std::vector<TypedGetter> TypedGetters()
{
    return {
        {MF_ATTRIBUTE_UINT32,
         [](IMFAttributes* s, REFGUID k) {
             UINT32 v;
             return s->GetUINT32(k, &v);
         }},
        {MF_ATTRIBUTE_UINT64,
         [](IMFAttributes* s, REFGUID k) {
             UINT64 v;
             return s->GetUINT64(k, &v);
         }},
        {MF_ATTRIBUTE_DOUBLE,
         [](IMFAttributes* s, REFGUID k) {
             double v;
             return s->GetDouble(k, &v);
         }},
        {MF_ATTRIBUTE_GUID,
         [](IMFAttributes* s, REFGUID k) {
             GUID v;
             return s->GetGUID(k, &v);
         }},
        {MF_ATTRIBUTE_STRING,
         [](IMFAttributes* s, REFGUID k) {
             UINT32 v;
             return s->GetStringLength(k, &v);
         }},
        {MF_ATTRIBUTE_STRING,
         [](IMFAttributes* s, REFGUID k) {
             WCHAR v[16];
             return s->GetString(k, v, 16, nullptr);
         }},
        {MF_ATTRIBUTE_STRING,
         [](IMFAttributes* s, REFGUID k) {
             // Must start as null, because the free below also runs when the getter fails, and
             // CoTaskMemFree ignores null.
             LPWSTR v = nullptr;
             UINT32 n;
             const HRESULT hr = s->GetAllocatedString(k, &v, &n);
             CoTaskMemFree(v);
             return hr;
         }},
        {MF_ATTRIBUTE_BLOB,
         [](IMFAttributes* s, REFGUID k) {
             UINT32 v;
             return s->GetBlobSize(k, &v);
         }},
        {MF_ATTRIBUTE_BLOB,
         [](IMFAttributes* s, REFGUID k) {
             UINT8 v[16];
             return s->GetBlob(k, v, 16, nullptr);
         }},
        {MF_ATTRIBUTE_BLOB,
         [](IMFAttributes* s, REFGUID k) {
             UINT8* v = nullptr;
             UINT32 n;
             const HRESULT hr = s->GetAllocatedBlob(k, &v, &n);
             CoTaskMemFree(v);
             return hr;
         }},
        {MF_ATTRIBUTE_IUNKNOWN,
         [](IMFAttributes* s, REFGUID k) {
             IUnknown* v = nullptr;
             const HRESULT hr = s->GetUnknown(k, IID_IUnknown, reinterpret_cast<void**>(&v));
             // A successful query returns a reference, which has to be dropped here or the tracked
             // object would outlive the test.
             if (v != nullptr) {
                 v->Release();
             }
             return hr;
         }},
    };
}

// Stores one small value of the given type under kKeyA and nothing under any other key, so callers
// can use kKeyB as the missing one. The object matters only for MF_ATTRIBUTE_IUNKNOWN.
void StoreOfType(IMFAttributes* store, MF_ATTRIBUTE_TYPE type, IUnknown* object)
{
    const UINT8 blob[] = {1};
    switch (type) {
        case MF_ATTRIBUTE_UINT32:
            store->SetUINT32(kKeyA, 1);
            break;
        case MF_ATTRIBUTE_UINT64:
            store->SetUINT64(kKeyA, 1);
            break;
        case MF_ATTRIBUTE_DOUBLE:
            store->SetDouble(kKeyA, 1.0);
            break;
        case MF_ATTRIBUTE_GUID:
            // Here kKeyB is the stored value, not a key.
            store->SetGUID(kKeyA, kKeyB);
            break;
        case MF_ATTRIBUTE_STRING:
            store->SetString(kKeyA, u"1");
            break;
        case MF_ATTRIBUTE_BLOB:
            store->SetBlob(kKeyA, blob, 1);
            break;
        case MF_ATTRIBUTE_IUNKNOWN:
            store->SetUnknown(kKeyA, object);
            break;
    }
}

class StoredTypeTest : public ::testing::TestWithParam<MF_ATTRIBUTE_TYPE> {};

TEST_P(StoredTypeTest, OnlyTheMatchingGettersSucceed)
{
    // Declared before the object and the store, so it is destroyed after them and the object can
    // still write to it while they are torn down.
    bool destroyed = false;
    ComPtr<IUnknown> object = ComPtr<IUnknown>::Attach(new TrackedObject(&destroyed));
    ComPtr<IMFAttributes> store = NewAttributes();
    StoreOfType(store.Get(), GetParam(), object.Get());

    MF_ATTRIBUTE_TYPE type{};
    ASSERT_EQ(store->GetItemType(kKeyA, &type), S_OK);
    EXPECT_EQ(type, GetParam());
    for (const TypedGetter& getter : TypedGetters()) {
        // No conversion takes place between types: with a UINT32 stored, GetUINT32 gives S_OK
        // while GetUINT64 and GetDouble give MF_E_INVALIDTYPE.
        const HRESULT expected = getter.type == GetParam() ? S_OK : MF_E_INVALIDTYPE;
        EXPECT_EQ(getter.get(store.Get(), kKeyA), expected) << "getter of type " << getter.type;
        // A missing key must be told apart from a key of the wrong type, whatever getter is used.
        EXPECT_EQ(getter.get(store.Get(), kKeyB), MF_E_ATTRIBUTENOTFOUND)
            << "getter of type " << getter.type;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryType, StoredTypeTest,
                         ::testing::Values(MF_ATTRIBUTE_UINT32, MF_ATTRIBUTE_UINT64,
                                           MF_ATTRIBUTE_DOUBLE, MF_ATTRIBUTE_GUID,
                                           MF_ATTRIBUTE_STRING, MF_ATTRIBUTE_BLOB,
                                           MF_ATTRIBUTE_IUNKNOWN));

TEST_F(AttributeStoreTest, MissingKeysAreReportedByTheUntypedQueries)
{
    MF_ATTRIBUTE_TYPE type{};
    EXPECT_EQ(store_->GetItemType(kKeyA, &type), MF_E_ATTRIBUTENOTFOUND);
    EXPECT_EQ(store_->GetItem(kKeyA, nullptr), MF_E_ATTRIBUTENOTFOUND);
}

TEST_F(AttributeStoreTest, NullOutPointersAreRefused)
{
    // With the key present, a refusal can only come from the null pointer and not from a missing
    // item.
    store_->SetUINT32(kKeyA, 1);
    EXPECT_EQ(store_->GetUINT32(kKeyA, nullptr), E_POINTER);
    EXPECT_EQ(store_->GetItemType(kKeyA, nullptr), E_POINTER);
    EXPECT_EQ(store_->GetCount(nullptr), E_POINTER);
    // The key pointer is required although the value pointer is optional, as
    // ItemsKeepTheirInsertionOrder shows.
    EXPECT_EQ(store_->GetItemByIndex(0, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(store_->CompareItem(kKeyA, PROPVARIANT{}, nullptr), E_POINTER);
    // The setters refuse null as well: an empty string has to be passed as u"", and an item is
    // removed with DeleteItem.
    EXPECT_EQ(store_->SetString(kKeyB, nullptr), E_POINTER);
    EXPECT_EQ(store_->SetUnknown(kKeyB, nullptr), E_POINTER);
    EXPECT_EQ(store_->CopyAllItems(nullptr), E_POINTER);
    IMFAttributes* none = nullptr;
    EXPECT_EQ(MFCreateAttributes(nullptr, 0), E_POINTER);
    // An initial size of 0 is valid, so the refusal above came from the null out pointer.
    EXPECT_EQ(MFCreateAttributes(&none, 0), S_OK);
    none->Release();
}

TEST_F(AttributeStoreTest, GetItemWithoutAValueOnlyTestsPresence)
{
    store_->SetString(kKeyA, u"present");
    EXPECT_EQ(store_->GetItem(kKeyA, nullptr), S_OK);

    PROPVARIANT value;
    // A variant has to be initialised before it is passed in, since PropVariantClear later acts on
    // whatever type it holds.
    PropVariantInit(&value);
    ASSERT_EQ(store_->GetItem(kKeyA, &value), S_OK);
    EXPECT_EQ(value.vt, VT_LPWSTR);
    EXPECT_EQ(std::u16string(value.pwszVal), u"present");
    // The variant owns its copy of the string, and clearing it frees that copy.
    PropVariantClear(&value);
}

TEST_F(AttributeStoreTest, ItemsKeepTheirInsertionOrder)
{
    // Set as C, A, B, so that an order by key name would not pass for insertion order.
    store_->SetUINT32(kKeyC, 3);
    store_->SetUINT32(kKeyA, 1);
    store_->SetUINT32(kKeyB, 2);
    const GUID expected[] = {kKeyC, kKeyA, kKeyB};
    UINT32 count = 0;
    ASSERT_EQ(store_->GetCount(&count), S_OK);
    ASSERT_EQ(count, 3u);
    for (UINT32 index = 0; index < count; ++index) {
        GUID key{};
        PROPVARIANT value;
        PropVariantInit(&value);
        ASSERT_EQ(store_->GetItemByIndex(index, &key, &value), S_OK);
        EXPECT_EQ(key, expected[index]) << index;
        EXPECT_EQ(value.vt, VT_UI4);
        PropVariantClear(&value);
    }
    GUID key{};
    // The value pointer may be null when only the key is wanted.
    EXPECT_EQ(store_->GetItemByIndex(1, &key, nullptr), S_OK);
    EXPECT_EQ(key, kKeyA);
    // With three items the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(store_->GetItemByIndex(3, &key, nullptr), E_INVALIDARG);
}

TEST_F(AttributeStoreTest, ReplacingAValueKeepsItsPositionAndTakesTheNewType)
{
    store_->SetUINT32(kKeyA, 1);
    store_->SetUINT32(kKeyB, 2);
    store_->SetUINT32(kKeyC, 3);
    // Setting an existing key replaces its value in place: the count stays 3 and B stays at index
    // 1, though its type changes from UINT32 to string.
    ASSERT_EQ(store_->SetString(kKeyB, u"two"), S_OK);

    UINT32 count = 0;
    store_->GetCount(&count);
    EXPECT_EQ(count, 3u);
    GUID key{};
    store_->GetItemByIndex(1, &key, nullptr);
    EXPECT_EQ(key, kKeyB);
    MF_ATTRIBUTE_TYPE type{};
    store_->GetItemType(kKeyB, &type);
    EXPECT_EQ(type, MF_ATTRIBUTE_STRING);
    UINT32 number = 0;
    // Nothing of the old number may remain readable under the key.
    EXPECT_EQ(store_->GetUINT32(kKeyB, &number), MF_E_INVALIDTYPE);
}

TEST_F(AttributeStoreTest, DeletingKeepsTheOrderOfTheRest)
{
    store_->SetUINT32(kKeyA, 1);
    store_->SetUINT32(kKeyB, 2);
    store_->SetUINT32(kKeyC, 3);
    EXPECT_EQ(store_->DeleteItem(kKeyB), S_OK);
    // Deleting a key that is already gone still succeeds.
    EXPECT_EQ(store_->DeleteItem(kKeyB), S_OK);
    GUID key{};
    // C moves from index 2 to index 1, because the items behind a deleted one close the gap.
    store_->GetItemByIndex(1, &key, nullptr);
    EXPECT_EQ(key, kKeyC);
    EXPECT_EQ(store_->DeleteAllItems(), S_OK);
    UINT32 count = 99;
    store_->GetCount(&count);
    EXPECT_EQ(count, 0u);
}

// SetItem takes the seven attribute types and nothing else.
struct SetItemCase {
    VARTYPE vt;
    HRESULT expected;
};

void PrintTo(const SetItemCase& row, std::ostream* out)
{
    *out << "vt " << row.vt;
}

class SetItemTest : public ::testing::TestWithParam<SetItemCase> {};

TEST_P(SetItemTest, AcceptsOnlyAttributeTypes)
{
    bool destroyed = false;
    ComPtr<IUnknown> object = ComPtr<IUnknown>::Attach(new TrackedObject(&destroyed));
    WCHAR text[] = u"t";
    CLSID guid = kKeyC;
    UCHAR bytes[] = {1, 2};
    // The variant only borrows the local buffers and the object, so it must not be passed to
    // PropVariantClear, which would try to free them.
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = GetParam().vt;
    switch (GetParam().vt) {
        case VT_LPWSTR:
            value.pwszVal = text;
            break;
        case VT_CLSID:
            value.puuid = &guid;
            break;
        case VT_VECTOR | VT_UI1:
            value.caub = CAUB{2, bytes};
            break;
        case VT_UNKNOWN:
            value.punkVal = object.Get();
            break;
        default:
            // Serves the numeric types and the refused ones. The number itself does not matter,
            // because the same variant is later handed to CompareItem.
            value.uhVal = 5;
            break;
    }
    ComPtr<IMFAttributes> store = NewAttributes();
    ASSERT_EQ(store->SetItem(kKeyA, value), GetParam().expected);
    // A refused type must leave nothing behind under the key.
    if (GetParam().expected != S_OK) {
        EXPECT_EQ(store->GetItem(kKeyA, nullptr), MF_E_ATTRIBUTENOTFOUND);
        return;
    }
    // Reads the value back through CompareItem, which works for every accepted type without a
    // getter for each.
    BOOL same = FALSE;
    EXPECT_EQ(store->CompareItem(kKeyA, value, &same), S_OK);
    EXPECT_TRUE(same);
}

// The accepted rows are the variant types that match the attribute types. The last row shows that
// a vector is accepted only when its elements are bytes.
INSTANTIATE_TEST_SUITE_P(Types, SetItemTest,
                         ::testing::Values(SetItemCase{VT_UI4, S_OK}, SetItemCase{VT_UI8, S_OK},
                                           SetItemCase{VT_R8, S_OK}, SetItemCase{VT_CLSID, S_OK},
                                           SetItemCase{VT_LPWSTR, S_OK},
                                           SetItemCase{VT_VECTOR | VT_UI1, S_OK},
                                           SetItemCase{VT_UNKNOWN, S_OK},
                                           SetItemCase{VT_EMPTY, MF_E_INVALIDTYPE},
                                           SetItemCase{VT_UI1, MF_E_INVALIDTYPE},
                                           SetItemCase{VT_VECTOR | VT_UI4, MF_E_INVALIDTYPE}));

TEST_F(AttributeStoreTest, CompareItemMatchesTypeAndValue)
{
    store_->SetUINT32(kKeyA, 7);
    store_->SetString(kKeyB, u"same");
    PROPVARIANT value;
    PropVariantInit(&value);
    BOOL result = TRUE;

    value.vt = VT_UI4;
    value.ulVal = 7;
    EXPECT_EQ(store_->CompareItem(kKeyA, value, &result), S_OK);
    EXPECT_TRUE(result);
    value.ulVal = 8;
    EXPECT_EQ(store_->CompareItem(kKeyA, value, &result), S_OK);
    EXPECT_FALSE(result);
    // The stored number 7 again but in the 64-bit type, so only the type differs and the answer
    // must be false.
    value.vt = VT_UI8;
    value.uhVal = 7;
    EXPECT_EQ(store_->CompareItem(kKeyA, value, &result), S_OK);
    EXPECT_FALSE(result);
    // Reset to TRUE, because the last answer was already FALSE and would hide a call that writes
    // nothing.
    result = TRUE;
    // A missing key is an answer of "not equal" and not an error, unlike in the getters.
    EXPECT_EQ(store_->CompareItem(kKeyC, value, &result), S_OK);
    EXPECT_FALSE(result);

    // A separate buffer with the same text, so the match has to come from the characters and not
    // from the pointer.
    WCHAR text[] = u"same";
    value.vt = VT_LPWSTR;
    value.pwszVal = text;
    EXPECT_EQ(store_->CompareItem(kKeyB, value, &result), S_OK);
    EXPECT_TRUE(result);
}

TEST_F(AttributeStoreTest, ObjectsCompareByIdentity)
{
    bool destroyed = false;
    auto* object = new TrackedObject(&destroyed);
    store_->SetUnknown(kKeyA, object);
    ITestMarker* marker = nullptr;
    // Another interface of the same object. The two pointers may differ in value, so the store has
    // to compare COM identity, which is the IUnknown that each one returns.
    object->QueryInterface(ITestMarker::kIid, reinterpret_cast<void**>(&marker));

    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_UNKNOWN;
    value.punkVal = marker;
    BOOL result = FALSE;
    EXPECT_EQ(store_->CompareItem(kKeyA, value, &result), S_OK);
    EXPECT_TRUE(result);

    bool otherDestroyed = false;
    // Same class but another instance, so equal behaviour alone must not count as equality.
    auto* other = new TrackedObject(&otherDestroyed);
    value.punkVal = other;
    EXPECT_EQ(store_->CompareItem(kKeyA, value, &result), S_OK);
    EXPECT_FALSE(result);
    other->Release();
    marker->Release();
    object->Release();
    // After the three releases above, the store holds the last reference to the first object; the
    // flag turns true only if CompareItem left no extra reference.
    store_.Reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(AttributeStoreTest, CopyAllItemsEmptiesTheDestinationFirst)
{
    store_->SetUINT32(kKeyA, 1);
    store_->SetString(kKeyB, u"b");
    ComPtr<IMFMediaType> destination = NewMediaType();
    destination->SetUINT32(kKeyC, 3);
    // A key that the source also has, with another value, to show that the copied value wins.
    destination->SetUINT32(kKeyA, 100);

    ASSERT_EQ(store_->CopyAllItems(destination.Get()), S_OK);
    UINT32 count = 0;
    destination->GetCount(&count);
    // The destination held two items before the copy as well, so the count alone proves little;
    // the missing C and the new first key show that the old items went.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(destination->GetItem(kKeyC, nullptr), MF_E_ATTRIBUTENOTFOUND);
    GUID key{};
    destination->GetItemByIndex(0, &key, nullptr);
    // Index 0 was C before the copy. The copied items keep the order of the source.
    EXPECT_EQ(key, kKeyA);
    UINT32 a = 0;
    destination->GetUINT32(kKeyA, &a);
    EXPECT_EQ(a, 1u);

    // The copy stands on its own.
    destination->SetString(kKeyB, u"changed");
    // Changing B in the destination must leave the source's string as it was.
    WCHAR text[8] = {};
    store_->GetString(kKeyB, text, 8, nullptr);
    EXPECT_EQ(std::u16string(text), u"b");
}

// Copying empties the destination first. When source and destination are the same store, that step
// would wipe the items before they were read, so this case needs its own handling.
TEST_F(AttributeStoreTest, CopyAllItemsIntoItselfKeepsTheItems)
{
    store_->SetUINT32(kKeyA, 1);
    store_->SetUINT32(kKeyB, 2);
    ASSERT_EQ(store_->CopyAllItems(store_.Get()), S_OK);
    UINT32 count = 0;
    store_->GetCount(&count);
    EXPECT_EQ(count, 2u);
}

}  // namespace
