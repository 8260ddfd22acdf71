/*
 * Exercises the ATL-style object support with one class that implements two interfaces and is
 * created through CComObject. The object reports its construction, FinalConstruct, FinalRelease
 * and destruction to the global `lifetime`, which also tells it where to fail. The fixture resets
 * that record before each test, and a test sets its switches before it calls CreateInstance. Tests
 * read reference counts from the results of AddRef and Release, and after the last Release they
 * look only at `lifetime`, because the object is gone by then.
 */
#include "platform/atl/ComObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct IFirst : IUnknown {
    VEYRA_INTERFACE_ID(0x5B0C6A11, 0x3E2F, 0x4D51, 0x9A, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x61);
    virtual int STDMETHODCALLTYPE First() = 0;

protected:
    // Protected and not virtual: nobody can delete an object through an interface pointer, so
    // Release stays the only way to let go of it.
    ~IFirst() = default;
};

struct ISecond : IUnknown {
    VEYRA_INTERFACE_ID(0x5B0C6A12, 0x3E2F, 0x4D51, 0x9A, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x62);
    virtual int STDMETHODCALLTYPE Second() = 0;

protected:
    ~ISecond() = default;
};

// Implemented by nobody.
struct IThird : IUnknown {
    // An id of its own that no map entry carries, so a query for it has to run through the whole
    // map and fail.
    VEYRA_INTERFACE_ID(0x5B0C6A13, 0x3E2F, 0x4D51, 0x9A, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x63);

protected:
    ~IThird() = default;
};

constexpr CLSID kTestClsid{
    0x5B0C6A10, 0x3E2F, 0x4D51, {0x9A, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}};

// What the objects of this file report about their lifetime.
struct Lifetime {
    // Atomic because the last Release, and with it FinalRelease and the destructor, may run on any
    // thread.
    std::atomic<int> constructed{0};
    std::atomic<int> finalConstructed{0};
    std::atomic<int> finalReleased{0};
    std::atomic<int> destroyed{0};
    // These three steer the next creation. They are plain values, written by the test before the
    // object exists.
    HRESULT finalConstructResult = S_OK;
    bool takeReferenceInFinalConstruct = false;
    bool throwInConstructor = false;

    // Field by field, since atomics make the structure impossible to assign as a whole. A new
    // field has to be added here too, or its value leaks into the next test.
    void Reset()
    {
        constructed = 0;
        finalConstructed = 0;
        finalReleased = 0;
        destroyed = 0;
        finalConstructResult = S_OK;
        takeReferenceInFinalConstruct = false;
        throwInConstructor = false;
    }
};

// Global because CreateInstance takes no arguments for the constructor, so an object has no other
// way to reach its test.
Lifetime lifetime;

// Both interfaces derive from IUnknown separately, so the object has two IUnknown subobjects. A
// conversion to IUnknown has to name the interface it goes through.
class TestObject : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                   public ATL::CComCoClass<TestObject, &kTestClsid>,
                   public IFirst,
                   public ISecond {
public:
    // The order counts: the first entry, IFirst, is the one that answers for IUnknown. IThird is
    // left out on purpose so that queries for it fail.
    BEGIN_COM_MAP(TestObject)
    COM_INTERFACE_ENTRY(IFirst)
    COM_INTERFACE_ENTRY(ISecond)
    END_COM_MAP()

    TestObject()
    {
        // Thrown before the count goes up, so `constructed` counts only finished constructors. The
        // destructor does not run for an object whose constructor threw.
        if (lifetime.throwInConstructor) {
            throw std::runtime_error("constructor fails");
        }
        ++lifetime.constructed;
    }
    ~TestObject() { ++lifetime.destroyed; }

    HRESULT FinalConstruct()
    {
        // Counted before the result is chosen, so a failing FinalConstruct is counted as well.
        ++lifetime.finalConstructed;
        if (lifetime.takeReferenceInFinalConstruct) {
            // A reference taken and dropped while constructing (as handing
            // `this` to a helper does) must not destroy the object.
            GetUnknown()->AddRef();
            // From a count of zero this pair would go 0, 1, 0 and delete the object in the middle
            // of its own creation, unless creation guards against it.
            GetUnknown()->Release();
        }
        return lifetime.finalConstructResult;
    }
    void FinalRelease()
    {
        // The object is whole while FinalRelease runs.
        EXPECT_EQ(lifetime.destroyed.load(), 0);
        ++lifetime.finalReleased;
    }

    int STDMETHODCALLTYPE First() override { return 1; }
    int STDMETHODCALLTYPE Second() override { return 2; }
};

using TestComObject = ATL::CComObject<TestObject>;

class ComObjectTest : public ::testing::Test {
protected:
    void SetUp() override { lifetime.Reset(); }

    // A new object holding one reference.
    static TestComObject* Create()
    {
        TestComObject* object = nullptr;
        // An EXPECT, because ASSERT macros need a function returning void. After a failure the
        // caller gets null and has to check for it.
        EXPECT_EQ(TestComObject::CreateInstance(&object), S_OK);
        if (object != nullptr) {
            object->AddRef();
        }
        return object;
    }
};

TEST_F(ComObjectTest, CreateInstanceStartsWithNoReference)
{
    TestComObject* object = nullptr;
    ASSERT_EQ(TestComObject::CreateInstance(&object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(lifetime.constructed.load(), 1);
    EXPECT_EQ(lifetime.finalConstructed.load(), 1);
    // The count goes from 0 to 1 and back to 0, which destroys the object. Until someone calls
    // AddRef, nobody owns what CreateInstance returned.
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, CreateInstanceRefusesNullResult)
{
    EXPECT_EQ(TestComObject::CreateInstance(nullptr), E_POINTER);
    // The null argument is refused before anything is built, so there is no object that could
    // leak.
    EXPECT_EQ(lifetime.constructed.load(), 0);
}

TEST_F(ComObjectTest, CoClassNamesItsClsid)
{
    EXPECT_EQ(TestObject::GetObjectCLSID(), kTestClsid);
}

TEST_F(ComObjectTest, QueryInterfaceAnswersEveryMappedInterface)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);

    IFirst* first = nullptr;
    ASSERT_EQ(object->QueryInterface(IFirst::kIid, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_NE(first, nullptr);
    // The cast moves the pointer to the IFirst subobject. The addresses have to be compared as the
    // same interface type, as each interface lies at its own place in the object.
    EXPECT_EQ(first, static_cast<IFirst*>(object));
    EXPECT_EQ(first->First(), 1);

    ISecond* second = nullptr;
    ASSERT_EQ(first->QueryInterface(ISecond::kIid, reinterpret_cast<void**>(&second)), S_OK);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, static_cast<ISecond*>(object));
    EXPECT_EQ(second->Second(), 2);

    // And back again.
    IFirst* firstAgain = nullptr;
    ASSERT_EQ(second->QueryInterface(IFirst::kIid, reinterpret_cast<void**>(&firstAgain)), S_OK);
    EXPECT_EQ(firstAgain, first);

    // Each successful query took a reference: 1 + 3.
    EXPECT_EQ(object->AddRef(), 5u);
    // The AddRef above was itself the fifth reference. The three releases below bring 4 down to 1,
    // the reference from Create, so the object must still be alive after them.
    EXPECT_EQ(object->Release(), 4u);
    firstAgain->Release();
    second->Release();
    first->Release();
    EXPECT_EQ(lifetime.destroyed.load(), 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, IUnknownIsOnePointerFromEveryInterface)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);
    IFirst* first = object;
    ISecond* second = object;
    // The two interfaces are different subobjects...
    ASSERT_NE(static_cast<void*>(first), static_cast<void*>(second));

    IUnknown* fromObject = nullptr;
    IUnknown* fromFirst = nullptr;
    IUnknown* fromSecond = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromObject)), S_OK);
    ASSERT_EQ(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromFirst)), S_OK);
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromSecond)), S_OK);
    // ...but the object has one identity: the first map entry's interface.
    EXPECT_EQ(fromObject, fromFirst);
    EXPECT_EQ(fromFirst, fromSecond);
    // COM tells objects apart by comparing their IUnknown pointers, so the answer must not depend
    // on the interface that was asked.
    EXPECT_EQ(fromObject, static_cast<IUnknown*>(first));
    EXPECT_EQ(fromObject, object->GetUnknown());

    // One reference from Create, three from the queries and this one make 5.
    EXPECT_EQ(object->AddRef(), 5u);
    object->Release();
    fromObject->Release();
    fromFirst->Release();
    fromSecond->Release();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, QueryInterfaceRefusesOtherInterfaces)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);

    // A value that is not null to start with; otherwise a query that never wrote to the result
    // would pass unnoticed.
    void* result = reinterpret_cast<void*>(0x1);  // must be nulled
    EXPECT_EQ(object->QueryInterface(IThird::kIid, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);

    result = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(object->QueryInterface(GUID_NULL, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);

    IThird* third = reinterpret_cast<IThird*>(0x1);
    // The typed helper keeps the same contract: on refusal it nulls the pointer as well.
    EXPECT_EQ(QueryInterfaceAs(static_cast<IFirst*>(object), &third), E_NOINTERFACE);
    EXPECT_EQ(third, nullptr);

    // No reference was taken by the refusals.
    EXPECT_EQ(object->AddRef(), 2u);
    object->Release();
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ComObjectTest, QueryInterfaceRefusesNullResult)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->QueryInterface(IFirst::kIid, nullptr), E_POINTER);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // A count of zero here shows that the refused queries took no reference before they failed.
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ComObjectTest, QueryInterfaceFromMapOnItsOwn)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);
    const ATL::ComMapEntry* entries = TestObject::GetComMapEntries();
    // The map belongs to TestObject, so the pointer passed along with it is converted to that
    // class first.
    TestObject* base = object;

    void* result = nullptr;
    EXPECT_EQ(ATL::QueryInterfaceFromMap(base, entries, ISecond::kIid, &result), S_OK);
    EXPECT_EQ(result, static_cast<ISecond*>(object));
    // The void pointer holds an ISecond, so it must be cast to exactly that type; any other cast
    // would call through the wrong table.
    static_cast<ISecond*>(result)->Release();

    EXPECT_EQ(ATL::QueryInterfaceFromMap(base, entries, IFirst::kIid, nullptr), E_POINTER);
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ComObjectTest, DestroyedExactlyAtTheLastRelease)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    // FinalRelease must wait for the last reference just as the destructor does.
    EXPECT_EQ(lifetime.finalReleased.load(), 0);
    EXPECT_EQ(lifetime.destroyed.load(), 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(lifetime.finalReleased.load(), 1);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, ReferenceCountIsInterlockedAcrossThreads)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);
    constexpr int kThreads = 8;
    constexpr int kIterations = 50000;
    std::atomic<bool> start{false};
    std::atomic<int> sawZero{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Holds the threads until all have been created, so that their loops overlap.
            while (!start.load()) {
                std::this_thread::yield();
            }
            // Half the threads go through one interface, half through the other.
            IUnknown* unknown = t % 2 == 0 ? static_cast<IUnknown*>(static_cast<IFirst*>(object))
                                           : static_cast<IUnknown*>(static_cast<ISecond*>(object));
            for (int i = 0; i < kIterations; ++i) {
                unknown->AddRef();
                // The test's own reference keeps the count at 1 or more, so zero here could only
                // come from a lost update. Such an update would also destroy the object under the
                // other threads.
                if (unknown->Release() == 0) {
                    sawZero.fetch_add(1);
                }
            }
        });
    }
    start = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(sawZero.load(), 0);
    EXPECT_EQ(lifetime.destroyed.load(), 0);
    // After 8 * 50000 balanced pairs only the reference from Create is left, and this one makes 2.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, LastReleaseFromAnyThreadDestroysOnce)
{
    constexpr int kThreads = 8;
    constexpr int kReferencesEach = 1000;
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);
    // Create gave the first reference, so 7999 more make 8000, one for each Release in the 8
    // threads.
    for (int i = 0; i < kThreads * kReferencesEach - 1; ++i) {
        object->AddRef();
    }
    std::atomic<int> zeros{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kReferencesEach; ++i) {
                // Which thread gets the zero is open, but exactly one may. No thread touches the
                // object after its own last Release.
                if (object->Release() == 0) {
                    zeros.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(zeros.load(), 1);
    EXPECT_EQ(lifetime.finalReleased.load(), 1);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, ObjectLockExcludesOtherThreads)
{
    TestComObject* object = Create();
    ASSERT_NE(object, nullptr);
    constexpr int kThreads = 4;
    constexpr int kIterations = 20000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIterations; ++i) {
                object->Lock();
                // The same thread must be able to enter again without blocking, and the lock is
                // free for others only after as many calls of Unlock.
                object->Lock();  // recursive
                // A plain long that is read and written back: without the lock, threads would
                // overwrite each other's increments and the total would fall short of 4 * 20000 =
                // 80000.
                counter = counter + 1;
                object->Unlock();
                object->Unlock();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIterations);
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ComObjectTest, ThrowingConstructorGivesOutOfMemory)
{
    lifetime.throwInConstructor = true;
    TestComObject* object = reinterpret_cast<TestComObject*>(0x1);
    // The exception must not leave CreateInstance; it comes back as a result code and the pointer
    // is nulled.
    EXPECT_EQ(TestComObject::CreateInstance(&object), E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(lifetime.constructed.load(), 0);
    EXPECT_EQ(lifetime.finalConstructed.load(), 0);
    // The object never came into being, so neither FinalConstruct nor FinalRelease may run on it.
    EXPECT_EQ(lifetime.finalReleased.load(), 0);
}

TEST_F(ComObjectTest, FailingFinalConstructDestroysTheObjectAndGivesItsResult)
{
    lifetime.finalConstructResult = E_ACCESSDENIED;
    TestComObject* object = reinterpret_cast<TestComObject*>(0x1);
    // The failure code reaches the caller unchanged. There is nothing for the caller to release,
    // as the object is already destroyed.
    EXPECT_EQ(TestComObject::CreateInstance(&object), E_ACCESSDENIED);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(lifetime.constructed.load(), 1);
    EXPECT_EQ(lifetime.finalConstructed.load(), 1);
    // As in ATL, the wrapper's destructor still runs FinalRelease.
    EXPECT_EQ(lifetime.finalReleased.load(), 1);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, SucceedingFinalConstructWithAnInformationalResultSucceeds)
{
    lifetime.finalConstructResult = S_FALSE;
    TestComObject* object = nullptr;
    // S_FALSE counts as success, so the object is kept, but the caller sees a plain S_OK.
    EXPECT_EQ(TestComObject::CreateInstance(&object), S_OK);
    ASSERT_NE(object, nullptr);
    object->AddRef();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, ReferenceTakenAndDroppedInFinalConstructKeepsTheObject)
{
    lifetime.takeReferenceInFinalConstruct = true;
    TestComObject* object = nullptr;
    ASSERT_EQ(TestComObject::CreateInstance(&object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(lifetime.destroyed.load(), 0);
    // The pair inside FinalConstruct leaves no trace in the count: the caller's first AddRef gives
    // 1, as for any new object.
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

TEST_F(ComObjectTest, ComPtrHoldsAndReleases)
{
    TestComObject* raw = nullptr;
    ASSERT_EQ(TestComObject::CreateInstance(&raw), S_OK);
    {
        ComPtr<IFirst> first(raw);  // takes the first reference
        ComPtr<ISecond> second;
        ASSERT_EQ(first.As(&second), S_OK);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->Second(), 2);

        ComPtr<IThird> third;
        // A failed query leaves the target empty and adds no reference, which the count further
        // down relies on.
        EXPECT_EQ(first.As(&third), E_NOINTERFACE);
        EXPECT_FALSE(third);

        // The copy adds a reference and the move passes it on, so the two variables together
        // account for one.
        ComPtr<IFirst> copy = first;
        ComPtr<IFirst> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved.Get(), first.Get());

        IFirst* handedOut = nullptr;
        EXPECT_EQ(first.CopyTo(&handedOut), S_OK);
        // Attach takes over the reference that CopyTo added. Taking another one here would keep
        // the object alive after the block.
        ComPtr<IFirst> attached = ComPtr<IFirst>::Attach(handedOut);
        EXPECT_EQ(raw->AddRef(), 5u);  // first, second, moved, attached + this
        raw->Release();
        EXPECT_EQ(lifetime.destroyed.load(), 0);
    }
    // The pointers released their references at the end of the block, so `raw` must not be used
    // any more.
    EXPECT_EQ(lifetime.destroyed.load(), 1);
}

}  // namespace
