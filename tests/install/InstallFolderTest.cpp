/*
 * Checks the install folder's text, that asking for it creates nothing on disk, and that threads
 * asking together each get it whole.
 */
#include "install/InstallFolder.h"

#include "tests/platform/prefix/TemporaryPrefix.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(InstallFolder, IsBelowProgramFilesWithATrailingBackslash)
{
    veyra::test::TemporaryPrefix prefix;
    EXPECT_EQ(GetInstallFolder(), "C:\\Program Files\\Tavrel\\Veyra\\");
    // Asking does not create it.
    EXPECT_FALSE(std::filesystem::exists(prefix.Path()));
}

TEST(InstallFolder, ThreadsAskingAtOnceAllSeeTheWholeText)
{
    veyra::test::TemporaryPrefix prefix;
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (std::string& text : seen) {
        // Each thread writes its own element of a vector sized beforehand, so the strings need no
        // lock; they are read after the joins.
        threads.emplace_back([&text] { text = GetInstallFolder(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& text : seen) {
        EXPECT_EQ(text, "C:\\Program Files\\Tavrel\\Veyra\\");
    }
}

}  // namespace
