/*
 * Drives a small test module through the entry points a COM server DLL offers: getting class
 * objects, creating things through them, asking whether it may unload, and registration. Each
 * fixture test has its own module, while g_thing is shared by all tests and records what the
 * things and their class hooks did. References are held in locals, so they are released before the
 * fixture's module is destroyed. Counts of live things are compared as absolute numbers, so a test
 * that leaked one would disturb later ones.
 */
#include "platform/com/ThreadLocale.h"
#include "tests/platform/atl/TestModule.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using veyra::test::CThingModule;
using veyra::test::g_thing;
using veyra::test::INothing;
using veyra::test::IThing;
using veyra::test::kOtherClsid;
using veyra::test::kThingClsid;

class DllModule : public ::testing::Test {
protected:
    // Only the switch is put back. The counters in g_thing run on from test to test.
    void SetUp() override { g_thing.throwInConstructor = false; }

    ComPtr<IClassFactory> Factory()
    {
        ComPtr<IClassFactory> factory;
        // An EXPECT, because the function returns a value; after a failure the pointer that goes
        // back may be empty.
        EXPECT_EQ(
            module_.DllGetClassObject(kThingClsid, IID_IClassFactory,
                                      reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
            S_OK);
        return factory;
    }

    HRESULT Create(IClassFactory* factory, ComPtr<IThing>& thing, IUnknown* outer = nullptr)
    {
        return factory->CreateInstance(outer, IThing::kIid,
                                       reinterpret_cast<void**>(thing.ReleaseAndGetAddressOf()));
    }

    CThingModule module_;
};

TEST_F(DllModule, TheClassObjectIsMadeOnceAndKept)
{
    ComPtr<IClassFactory> first = Factory();
    ComPtr<IClassFactory> second = Factory();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    ComPtr<IUnknown> identity;
    EXPECT_EQ(
        module_.DllGetClassObject(kThingClsid, IID_IUnknown,
                                  reinterpret_cast<void**>(identity.ReleaseAndGetAddressOf())),
        S_OK);
    // The object's identity must be the same whether it was asked for as a factory or as IUnknown.
    EXPECT_EQ(static_cast<IUnknown*>(first.Get()), identity.Get());
}

TEST_F(DllModule, ThreadsAskingAtOnceGetOneClassObject)
{
    constexpr int kThreads = 8;
    std::vector<IUnknown*> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) {
                std::this_thread::yield();
            }
            // Each thread writes only its own slot, so the vector needs no lock. A failed call
            // shows up as a null in that slot.
            module_.DllGetClassObject(kThingClsid, IID_IUnknown,
                                      reinterpret_cast<void**>(&found[t]));
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::set<IUnknown*>(found.begin(), found.end()).size(), 1u);
    // Needed beside the set: if every call had failed, the set would also have one member, the
    // null pointer.
    ASSERT_NE(found[0], nullptr);
    for (IUnknown* unknown : found) {
        // Each successful call handed out a reference of its own, even though the pointers are
        // equal.
        unknown->Release();
    }
}

TEST_F(DllModule, OnlyTheMapsClassesHaveClassObjects)
{
    // Any address that is not null will do; it shows that a refusal clears the result.
    void* result = &module_;
    EXPECT_EQ(module_.DllGetClassObject(kOtherClsid, IID_IClassFactory, &result),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(module_.DllGetClassObject(kThingClsid, IID_IClassFactory, nullptr), E_POINTER);
    result = &module_;
    EXPECT_EQ(module_.DllGetClassObject(kThingClsid, INothing::kIid, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);
}

TEST_F(DllModule, CreatesObjectsAndRefusesAggregation)
{
    ComPtr<IClassFactory> factory = Factory();
    ComPtr<IThing> thing;
    ASSERT_EQ(Create(factory.Get(), thing), S_OK);
    EXPECT_EQ(thing->Answer(), 42);

    // A borrowed pointer without a reference, here only as a value that must be nulled. The thing
    // itself stays with `thing`.
    IThing* aggregated = thing.Get();
    EXPECT_EQ(
        factory->CreateInstance(thing.Get(), IThing::kIid, reinterpret_cast<void**>(&aggregated)),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IThing::kIid, nullptr), E_POINTER);
    // With both arguments wrong, the null result is reported before the aggregation.
    EXPECT_EQ(factory->CreateInstance(thing.Get(), IThing::kIid, nullptr), E_POINTER);
    // Only the first thing is left, so the refused calls kept none alive.
    EXPECT_EQ(g_thing.live, 1);
}

TEST_F(DllModule, FailedCreationsLeaveNoObject)
{
    ComPtr<IClassFactory> factory = Factory();
    void* result = &module_;
    EXPECT_EQ(factory->CreateInstance(nullptr, INothing::kIid, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);
    // Whatever was built before the interface was refused must be gone again, along with its lock
    // on the module.
    EXPECT_EQ(g_thing.live, 0);
    EXPECT_EQ(module_.GetLockCount(), 0);

    g_thing.throwInConstructor = true;
    ComPtr<IThing> thing;
    EXPECT_EQ(Create(factory.Get(), thing), E_OUTOFMEMORY);
    EXPECT_FALSE(thing);
    // A constructor that throws must not leave the module locked, or it could never be unloaded.
    EXPECT_EQ(module_.GetLockCount(), 0);
    EXPECT_EQ(module_.DllCanUnloadNow(), S_OK);
}

TEST_F(DllModule, LiveObjectsAndServerLocksKeepTheModule)
{
    // The class object the module keeps counts in no lock.
    ComPtr<IClassFactory> factory = Factory();
    EXPECT_EQ(module_.DllCanUnloadNow(), S_OK);

    ComPtr<IThing> first;
    ComPtr<IThing> second;
    ASSERT_EQ(Create(factory.Get(), first), S_OK);
    ASSERT_EQ(Create(factory.Get(), second), S_OK);
    EXPECT_EQ(module_.GetLockCount(), 2);
    EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE);
    first.Reset();
    // One of the two things is still alive, and a single lock is enough to keep the module.
    EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE);
    second.Reset();
    // The object counted until its destructor had run.
    EXPECT_EQ(g_thing.lockCountInDestructor, 1);
    // The lock was still held while the last destructor ran. Otherwise the module could be
    // unloaded while its own code was executing.
    EXPECT_EQ(module_.DllCanUnloadNow(), S_OK);

    // A client can hold the module without having any object; each TRUE needs a matching FALSE.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(module_.DllCanUnloadNow(), S_OK);
}

TEST_F(DllModule, EntryPointAcceptsEveryReason)
{
    for (const DWORD reason :
         {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
        EXPECT_EQ(module_.DllMain(reason, nullptr), TRUE) << reason;
    }
}

// Does without the fixture, whose own module would already have run the start hook. The counters
// are compared with their earlier values because they span the whole program.
TEST(DllModuleHooks, ClassHooksRunWithTheModule)
{
    const int started = g_thing.started;
    const int stopped = g_thing.stopped;
    {
        CThingModule module;
        EXPECT_EQ(g_thing.started, started + 1);
        EXPECT_EQ(g_thing.stopped, stopped);
    }
    EXPECT_EQ(g_thing.stopped, stopped + 1);
}

TEST_F(DllModule, RegistrationOfAModuleWithoutAWindowsPathFailsAndKeepsTheLocale)
{
    // The test program lies outside the prefix.
    ASSERT_TRUE(SetThreadLocale(0x0407));
    EXPECT_EQ(module_.DllRegisterServer(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // The locale must survive a failed registration too, so it is checked after each of the two
    // calls.
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
    EXPECT_EQ(module_.DllUnregisterServer(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
}

}  // namespace
