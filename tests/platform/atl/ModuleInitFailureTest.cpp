// A module whose static set-up runs out of memory: its entry point refuses the
// attach and it hands out no class object.

#include "tests/platform/atl/TestModule.h"
#include "tests/transform/FailingAllocation.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ModuleInitFailure, EntryPointRefusesTheAttach)
{
    std::optional<veyra::test::CThingModule> module;
    {
        const ArmedAllocationFailure failure(0);
        module.emplace();
        ASSERT_TRUE(failure.failed());
    }
    EXPECT_EQ(module->DllMain(DLL_PROCESS_ATTACH, nullptr), FALSE);
    EXPECT_EQ(module->DllMain(DLL_PROCESS_DETACH, nullptr), TRUE);
    EXPECT_EQ(module->DllMain(DLL_THREAD_ATTACH, nullptr), TRUE);

    void* result = &module;
    EXPECT_EQ(module->DllGetClassObject(veyra::test::kThingClsid, IID_IClassFactory, &result),
              E_UNEXPECTED);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(module->DllGetClassObject(veyra::test::kThingClsid, IID_IClassFactory, nullptr),
              E_POINTER);
}

}  // namespace
