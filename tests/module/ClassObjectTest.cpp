// The class object of Veyra.dll, the objects it makes, and what keeps the
// module loaded.

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/mf/Transform.h"
#include "tests/module/VeyraModuleFixture.h"
#include "veyra/IMft0.h"

#include <gtest/gtest.h>

namespace {

using ClassObject = veyra::test::VeyraModule;

TEST_F(ClassObject, ExportsTheFiveFunctionsOnly)
{
    for (const char* hidden :
         {"DllMain", "_AtlModule", "ModuleAttached", "_ZN4ATL11_pAtlModuleE"}) {
        // Looked up by exported name; the last one is the mangled form of ATL::_pAtlModule.
        EXPECT_EQ(GetProcAddress(module_, hidden), nullptr) << hidden;
    }
}

TEST_F(ClassObject, OneClassObjectForMft0)
{
    ComPtr<IClassFactory> first = ClassFactory();
    ComPtr<IClassFactory> second = ClassFactory();
    ASSERT_TRUE(first);
    // Both references are still held, so equal addresses mean one shared object and not memory
    // used again.
    EXPECT_EQ(first.Get(), second.Get());
}

TEST_F(ClassObject, NoneForAnotherClass)
{
    // Differs from the class id of Mft0 in the last byte alone, 0xEF instead of 0xEE, so a
    // comparison of only part of the id would fail here.
    constexpr CLSID kOther{
        0x9F46D504, 0xF8DF, 0x42AB, {0xB5, 0x34, 0x14, 0x2B, 0x00, 0x1B, 0xD6, 0xEF}};
    // Starts non-null, so that the null expected below must have been written by the call.
    void* result = this;
    EXPECT_EQ(getClassObject_(kOther, IID_IClassFactory, &result), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(getClassObject_(CLSID_Mft0, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ClassObject, CreatesTheTransformAndRefusesAggregation)
{
    ComPtr<IClassFactory> factory = ClassFactory();
    ComPtr<IMFTransform> transform;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IMFTransform,
                                      reinterpret_cast<void**>(transform.ReleaseAndGetAddressOf())),
              S_OK);
    DWORD inputs = 0;
    DWORD outputs = 0;
    EXPECT_EQ(transform->GetStreamCount(&inputs, &outputs), S_OK);
    EXPECT_EQ(inputs, 1u);
    EXPECT_EQ(outputs, 1u);
    ComPtr<IMft0> control;
    EXPECT_EQ(transform.As(&control), S_OK);

    void* aggregated = this;
    // A non-null outer object is a request for aggregation; the result must be cleared as well as
    // the call refused.
    EXPECT_EQ(factory->CreateInstance(transform.Get(), IID_IMFTransform, &aggregated),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IMFTransform, nullptr), E_POINTER);
}

TEST_F(ClassObject, CanUnloadOnlyWithoutLiveObjectsOrLocks)
{
    ComPtr<IClassFactory> factory = ClassFactory();
    // The factory is held here, so a reference to the class object alone does not keep the module
    // loaded.
    EXPECT_EQ(canUnloadNow_(), S_OK);
    ComPtr<IMFTransform> transform;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IMFTransform,
                                      reinterpret_cast<void**>(transform.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    transform.Reset();
    EXPECT_EQ(canUnloadNow_(), S_OK);

    // A lock counts like a live object, and each TRUE needs its FALSE before the module may go.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow_(), S_OK);

    // A query the object refuses leaves no object behind.
    void* refused = this;
    // The transform does not offer IClassFactory, so the creation fails at the query; the S_OK
    // below shows that the live count went back to zero.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(ClassObject, CoCreateInstanceFindsTheRegisteredModule)
{
    // Registration comes first, as CoCreateInstance finds the module by its class id in the
    // registry, and COM must be initialised on this thread before the call.
    ASSERT_EQ(register_(), S_OK);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ComPtr<IMft0> control;
    ASSERT_EQ(CoCreateInstance(CLSID_Mft0, nullptr, CLSCTX_INPROC_SERVER, IID_IMft0,
                               reinterpret_cast<void**>(control.ReleaseAndGetAddressOf())),
              S_OK);
    // The object lives in the module this test loaded.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    // Released before CoUninitialize, since no interface pointer may be used once COM is shut down
    // for the thread.
    control.Reset();
    EXPECT_EQ(canUnloadNow_(), S_OK);
    CoUninitialize();
}

}  // namespace
