/*
 * Checks which names GetProcAddress resolves for a library loaded from a temporary prefix, and how
 * long its handle stays valid. SetUp copies the probe and its dependency into the prefix and loads
 * the probe, so each test begins with one reference on probe_. Failed lookups go through
 * ExpectNoExport, which checks the null result and the error code together.
 */
#include "platform/loader/Loader.h"

#include "platform/com/HResult.h"
#include "tests/platform/loader/LoaderTestPrefix.h"

#include <gtest/gtest.h>

namespace {

class ProcAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix_.Install({PROBE_LIBRARY, PROBE_DEPENDENCY_LIBRARY});
        probe_ = LoadLibraryA("C:\\Libs\\Probe.dll");
        ASSERT_NE(probe_, nullptr);
    }

    void ExpectNoExport(HMODULE module, const char* name, DWORD error)
    {
        // Cleared first, so that the code read afterwards must come from this lookup and not from
        // an earlier call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetProcAddress(module, name), nullptr);
        EXPECT_EQ(GetLastError(), error);
    }

    veyra::test::LoaderTestPrefix prefix_;
    HMODULE probe_ = nullptr;
};

TEST_F(ProcAddressTest, OnlyTheLibrarysOwnExportsAreFound)
{
    EXPECT_NE(GetProcAddress(probe_, "probeValue"), nullptr);
    ExpectNoExport(probe_, "probeDependencyValue", ERROR_PROC_NOT_FOUND);  // its dependency's
    ExpectNoExport(probe_, "malloc", ERROR_PROC_NOT_FOUND);
    ExpectNoExport(probe_, "noSuchExport", ERROR_PROC_NOT_FOUND);
    ExpectNoExport(probe_, "", ERROR_PROC_NOT_FOUND);
    // Win32 reads a pointer value below 0x10000 as an ordinal, so it must not be dereferenced as a
    // string.
    ExpectNoExport(probe_, reinterpret_cast<LPCSTR>(1), ERROR_PROC_NOT_FOUND);  // an ordinal
    ExpectNoExport(LoadLibraryA("kernel32.dll"), "printf", ERROR_PROC_NOT_FOUND);
}

TEST_F(ProcAddressTest, HandlesNotGivenOutAreRefused)
{
    // The address of a local is non-null and readable, yet no load ever returned it.
    int notAModule = 0;
    const HMODULE foreign = reinterpret_cast<HMODULE>(&notAModule);
    ExpectNoExport(nullptr, "probeValue", ERROR_MOD_NOT_FOUND);
    ExpectNoExport(foreign, "probeValue", ERROR_MOD_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(FreeLibrary(foreign));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(ProcAddressTest, EachLoadHoldsOneReference)
{
    // Loading the same path again gives the same handle and raises the count from 1 to 2; the two
    // frees below take it to 1 and then to 0.
    EXPECT_EQ(LoadLibraryA("C:\\Libs\\Probe.dll"), probe_);
    EXPECT_TRUE(FreeLibrary(probe_));
    EXPECT_NE(GetProcAddress(probe_, "probeValue"), nullptr);  // one reference left
    EXPECT_TRUE(FreeLibrary(probe_));
    ExpectNoExport(probe_, "probeValue", ERROR_MOD_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(FreeLibrary(probe_));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
