/*
 * Drives CoCreateInstance and CoGetClassObject with a small probe server library installed in a
 * temporary prefix. The fixture installs the libraries and enters the multithreaded apartment
 * before each test, and leaves it afterwards. A test usually writes the class's InprocServer32
 * value with RegisterServer and then asks for an object through Create. Beyond the plain success,
 * the tests pin down which error each kind of failure gives and that no pointer is handed out with
 * it.
 */
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/registry/Registry.h"
#include "tests/platform/com/ProbeServer.h"
#include "tests/platform/loader/LoaderTestPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using veyra::test::Key;

// A Windows path, as the registry stores it; the tests that succeed rely on it resolving to the
// installed probe library.
constexpr const char16_t* kProbePath = u"C:\\Libs\\ProbeServer.dll";

class Activation : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix_.Install({PROBE_SERVER_LIBRARY, PROBE_DEPENDENCY_LIBRARY});
        // S_OK is required, not mere success: S_FALSE would mean that an earlier test had left
        // this thread in an apartment.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // Registers the probe class with a given InprocServer32 default value.
    void RegisterServer(const std::u16string& path, DWORD type = REG_SZ)
    {
        Key key;
        ASSERT_EQ(veyra::test::CreateKey(
                      HKEY_CLASSES_ROOT,
                      u"CLSID\\" + GuidToWideString(CLSID_ProbeServer) + u"\\InprocServer32", key),
                  veyra::test::kSuccess);
        // The empty name addresses the key's default value. A second call writes over the first,
        // which lets one test try several registrations in turn.
        ASSERT_EQ(veyra::test::SetBytes(key.Get(), u"", type, veyra::test::StringBytes(path)),
                  veyra::test::kSuccess);
    }

    HRESULT Create(ComPtr<IProbe>& probe, DWORD context = CLSCTX_INPROC_SERVER,
                   IUnknown* outer = nullptr)
    {
        // ReleaseAndGetAddressOf drops what the pointer held before the call, so a probe can be
        // passed in again.
        return CoCreateInstance(CLSID_ProbeServer, outer, context, IProbe::kIid,
                                reinterpret_cast<void**>(probe.ReleaseAndGetAddressOf()));
    }

    veyra::test::LoaderTestPrefix prefix_;
};

TEST_F(Activation, CreatesAnObjectOfARegisteredClass)
{
    RegisterServer(kProbePath);
    ComPtr<IProbe> probe;
    ASSERT_EQ(Create(probe), S_OK);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->Value(), 42);
    // A second object comes from the library already loaded.
    ComPtr<IProbe> second;
    // CLSCTX_ALL includes the in-process context, so the same registration serves it.
    ASSERT_EQ(Create(second, CLSCTX_ALL), S_OK);
    EXPECT_NE(probe.Get(), second.Get());
}

TEST_F(Activation, GetsTheClassObject)
{
    RegisterServer(kProbePath);
    ComPtr<IClassFactory> factory;
    // Takes by hand the two steps that CoCreateInstance joins: get the class object, then have it
    // create the instance.
    ASSERT_EQ(CoGetClassObject(CLSID_ProbeServer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);
    ComPtr<IProbe> probe;
    ASSERT_EQ(factory->CreateInstance(nullptr, IProbe::kIid,
                                      reinterpret_cast<void**>(probe.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_EQ(probe->Value(), 42);
}

TEST_F(Activation, ClassesThatAreNotRegisteredOrOnlyElsewhere)
{
    ComPtr<IProbe> probe;
    EXPECT_EQ(Create(probe), REGDB_E_CLASSNOTREG);
    RegisterServer(kProbePath);
    // The class is registered by now, but only as an in-process server, and that context is not
    // asked for.
    EXPECT_EQ(Create(probe, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
    RegisterServer(u"");
    EXPECT_EQ(Create(probe), REGDB_E_CLASSNOTREG);
    // The path is good again here, so the value's type alone accounts for the refusal.
    RegisterServer(kProbePath, REG_EXPAND_SZ);
    EXPECT_EQ(Create(probe), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(probe);
}

// The platform tells a registry it cannot read from a class that is not in it.
TEST_F(Activation, DamagedRegistryIsAReadErrorNotAMissingClass)
{
    // No class is registered in this test, so a readable registry would give REGDB_E_CLASSNOTREG.
    // The different code shows that the damage was noticed.
    std::ofstream(prefix_.Path() / "registry.db", std::ios::binary) << std::string(4096, 'Z');
    ComPtr<IProbe> probe;
    EXPECT_EQ(Create(probe), REGDB_E_READREGDB);
    EXPECT_FALSE(probe);
}

TEST_F(Activation, ServersThatCannotServe)
{
    struct Case {
        const char16_t* path;
        HRESULT expected;
    };
    // The first file does not exist, and the loader's error comes back as an HRESULT. The second
    // library is among those the fixture installs, but it cannot serve the class.
    for (const Case c : {Case{u"C:\\Libs\\Missing.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
                         Case{u"C:\\Libs\\ProbeDependency.dll", CO_E_ERRORINDLL}}) {
        RegisterServer(c.path);
        ComPtr<IProbe> probe;
        EXPECT_EQ(Create(probe), c.expected);
        EXPECT_FALSE(probe);
    }
}

TEST_F(Activation, ServersAnswerPassesThrough)
{
    RegisterServer(kProbePath);
    ComPtr<IProbe> probe;
    ComPtr<IProbe> outer;
    // An ordinary probe serves as the outer object; all that matters is that it is not null, which
    // makes the next call a request for aggregation.
    ASSERT_EQ(Create(outer), S_OK);
    EXPECT_EQ(Create(probe, CLSCTX_INPROC_SERVER, outer.Get()), CLASS_E_NOAGGREGATION);
    // Starts as a junk address that is never followed, so the null check below proves that the
    // failing call cleared it.
    IClassFactory* factory = reinterpret_cast<IClassFactory*>(0x1);
    // The interface is asked of the class object, not of an instance, so IProbe is refused here.
    EXPECT_EQ(CoGetClassObject(CLSID_ProbeServer, CLSCTX_INPROC_SERVER, nullptr, IProbe::kIid,
                               reinterpret_cast<void**>(&factory)),
              E_NOINTERFACE);
    EXPECT_EQ(factory, nullptr);
}

TEST_F(Activation, RefusesBadArguments)
{
    RegisterServer(kProbePath);
    EXPECT_EQ(
        CoCreateInstance(CLSID_ProbeServer, nullptr, CLSCTX_INPROC_SERVER, IProbe::kIid, nullptr),
        E_POINTER);
    // Its address is used twice: as a reserved argument that is not null, and as a starting value
    // for result that the call must overwrite.
    int serverInfo = 0;
    void* result = &serverInfo;
    EXPECT_EQ(CoGetClassObject(CLSID_ProbeServer, CLSCTX_INPROC_SERVER, &serverInfo,
                               IID_IClassFactory, &result),
              E_INVALIDARG);
    EXPECT_EQ(result, nullptr);
}

TEST_F(Activation, NeedsAnApartment)
{
    RegisterServer(kProbePath);
    // Undoes the initialisation of SetUp. The later CoInitializeEx restores the balance that
    // TearDown counts on, and shows that activation works in the other model too.
    CoUninitialize();
    ComPtr<IProbe> probe;
    EXPECT_EQ(Create(probe), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(Create(probe), S_OK);
}

}  // namespace
