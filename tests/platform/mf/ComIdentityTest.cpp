/*
 * Checks the COM rules that the media objects have to keep: which interfaces they answer, that an
 * object has a single identity, and how references are counted. A table of factories feeds the
 * parameterised tests, which ask a fresh object for its interfaces and count its references. The
 * lifetime fixture then puts a tracked object into attribute stores and watches a flag that is set
 * on its destruction. Those tests depend on order, since the test's own reference must be gone
 * before the store's release can be the last one.
 */
#include "platform/mf/Transform.h"
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The create function makes a new object for each test. The answered list leaves out IUnknown,
// which is expected of every object and handled separately in the test.
struct ObjectCase {
    const char* name;
    std::function<ComPtr<IUnknown>()> create;
    std::vector<IID> answered;
};

void PrintTo(const ObjectCase& row, std::ostream* out)
{
    *out << row.name;
}

// As adds a reference through QueryInterface and the by-value parameter gives its own back when it
// goes away, so the caller ends up with the only reference. CountsItsReferences relies on that.
template <class Interface>
ComPtr<IUnknown> AsUnknown(ComPtr<Interface> object)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(object.As(&unknown), S_OK);
    return unknown;
}

ComPtr<IUnknown> New2DBuffer()
{
    IMFMediaBuffer* buffer = nullptr;
    MFCreate2DMediaBuffer(2, 2, MFVideoFormat_YUY2.Data1, FALSE, &buffer);
    return AsUnknown(ComPtr<IMFMediaBuffer>::Attach(buffer));
}

// Each object is asked for the whole list, so an interface it answers by mistake is noticed as
// well as one it lacks.
const IID kAskedFor[] = {IID_IUnknown,      IID_IMFAttributes,  IID_IMFMediaType,
                         IID_IMFSample,     IID_IMFMediaBuffer, IID_IMF2DBuffer,
                         IID_IMFMediaEvent, IID_IMFTransform};

class ComIdentityTest : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(ComIdentityTest, AnswersExactlyItsInterfaces)
{
    ComPtr<IUnknown> object = GetParam().create();
    ASSERT_TRUE(object);
    for (const IID& iid : kAskedFor) {
        const bool expected =
            iid == IID_IUnknown || std::find(GetParam().answered.begin(), GetParam().answered.end(),
                                             iid) != GetParam().answered.end();
        // A non-null start value proves that a failed query writes null itself rather than leaving
        // the pointer as it was.
        void* result = reinterpret_cast<void*>(1);
        const HRESULT hr = object->QueryInterface(iid, &result);
        EXPECT_EQ(hr, expected ? S_OK : E_NOINTERFACE) << GuidToString(iid);
        if (SUCCEEDED(hr)) {
            // A successful query added a reference, which has to be given back or the object would
            // leak.
            static_cast<IUnknown*>(result)->Release();
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

// Every interface of one object leads back to the same IUnknown.
TEST_P(ComIdentityTest, EveryInterfaceGivesTheSameIdentity)
{
    ComPtr<IUnknown> object = GetParam().create();
    for (const IID& iid : GetParam().answered) {
        IUnknown* viaInterface = nullptr;
        ASSERT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&viaInterface)), S_OK);
        IUnknown* identity = nullptr;
        ASSERT_EQ(viaInterface->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)),
                  S_OK);
        // Pointers to different interfaces of one object may differ in value. COM promises a
        // stable pointer only for IUnknown, so that is the one compared.
        EXPECT_EQ(identity, object.Get()) << GuidToString(iid);
        identity->Release();
        viaInterface->Release();
    }
}

TEST_P(ComIdentityTest, CountsItsReferences)
{
    ComPtr<IUnknown> object = GetParam().create();
    // The counts are exact because the factory left a single reference: 1 becomes 2, then 3, and
    // the two releases return it to 1.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ComIdentityTest,
    ::testing::Values(
        ObjectCase{"Attributes", [] { return AsUnknown(NewAttributes()); }, {IID_IMFAttributes}},
        ObjectCase{"MediaType",
                   [] { return AsUnknown(NewMediaType()); },
                   {IID_IMFAttributes, IID_IMFMediaType}},
        ObjectCase{
            "Sample", [] { return AsUnknown(NewSample()); }, {IID_IMFAttributes, IID_IMFSample}},
        ObjectCase{
            "MemoryBuffer", [] { return AsUnknown(NewMemoryBuffer(4)); }, {IID_IMFMediaBuffer}},
        ObjectCase{"Buffer2D", New2DBuffer, {IID_IMFMediaBuffer, IID_IMF2DBuffer}}),
    [](const ::testing::TestParamInfo<ObjectCase>& info) { return info.param.name; });

// A stored object lives as long as some store holds it, and no longer.
class StoredObjectLifetimeTest : public ::testing::Test {
protected:
    // The new object starts with one reference, owned by the fixture. It keeps the address of
    // destroyed_, so it must not outlive the fixture.
    StoredObjectLifetimeTest() : object_(new TrackedObject(&destroyed_)) {}
    ~StoredObjectLifetimeTest() override
    {
        // The pointer is null once DropOwnReference has run, which prevents a second release of
        // the same reference.
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    // Gives up the test's own reference, so that the store's is the last one.
    void DropOwnReference() { std::exchange(object_, nullptr)->Release(); }

    bool destroyed_ = false;
    TrackedObject* object_;
};

TEST_F(StoredObjectLifetimeTest, GoesWithTheLastStoreHoldingIt)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    ComPtr<IMFMediaType> type = NewMediaType();
    store->SetUnknown(kKeyA, object_);
    // The copy gives the media type a reference of its own, so the object survives the first
    // store's reset and goes only with the second.
    ASSERT_EQ(store->CopyAllItems(type.Get()), S_OK);
    DropOwnReference();
    store.Reset();
    EXPECT_FALSE(destroyed_);
    type.Reset();
    EXPECT_TRUE(destroyed_);
}

TEST_F(StoredObjectLifetimeTest, GoesWhenItsItemIsReplacedOrDeleted)
{
    ComPtr<IMFSample> sample = NewSample();
    sample->SetUnknown(kKeyA, object_);
    DropOwnReference();
    // Storing a number under the same key replaces the object's item, and with it goes the last
    // reference.
    sample->SetUINT32(kKeyA, 1);
    EXPECT_TRUE(destroyed_);

    bool secondDestroyed = false;
    auto* second = new TrackedObject(&secondDestroyed);
    sample->SetUnknown(kKeyB, second);
    // From here the sample holds the only reference, so deleting the item must destroy the object.
    second->Release();
    sample->DeleteItem(kKeyB);
    EXPECT_TRUE(secondDestroyed);

    bool thirdDestroyed = false;
    auto* third = new TrackedObject(&thirdDestroyed);
    sample->SetUnknown(kKeyC, third);
    third->Release();
    sample->DeleteAllItems();
    EXPECT_TRUE(thirdDestroyed);
}

TEST_F(StoredObjectLifetimeTest, ReadingItOutTakesAReference)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    store->SetUnknown(kKeyA, object_);
    EXPECT_EQ(ReferencesOf(object_), 2u);
    PROPVARIANT value;
    PropVariantInit(&value);
    ASSERT_EQ(store->GetItem(kKeyA, &value), S_OK);
    // The cast gives the object's IUnknown pointer, which is the type the variant stores.
    EXPECT_EQ(value.punkVal, static_cast<IUnknown*>(object_));
    EXPECT_EQ(ReferencesOf(object_), 3u);
    // The value read out owns the third reference, next to those of the test and the store;
    // clearing it brings the count back to 2.
    PropVariantClear(&value);
    EXPECT_EQ(ReferencesOf(object_), 2u);
}

}  // namespace
