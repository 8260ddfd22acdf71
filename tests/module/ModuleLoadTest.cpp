/*
 * Checks that the installed Veyra.dll loads by its path when its imports lie beside it, and that
 * the load fails with ERROR_MOD_NOT_FOUND when FaceDetect.dll is left out.
 */
#include "platform/com/HResult.h"
#include "platform/loader/Loader.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/InstalledModules.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kModule = "C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll";

TEST(ModuleLoad, LoadsWithItsImportsBesideIt)
{
    veyra::test::TemporaryPrefix prefix;
    veyra::test::InstallModules(prefix.Path());
    EXPECT_NE(LoadLibraryA(kModule), nullptr) << GetLastError();
}

TEST(ModuleLoad, DoesNotLoadWithoutFaceDetect)
{
    veyra::test::TemporaryPrefix prefix;
    veyra::test::InstallModules(prefix.Path(), {"FaceDetect.dll"});
    // Cleared first, so that the code read below can only come from the failed load.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryA(kModule), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
