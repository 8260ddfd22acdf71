/*
 * Checks how the prefix folder is chosen from the environment, that its path and text forms agree,
 * and that a kept folder serves a thread handling a crash. The tests share the process environment
 * and do not restore it, so each one sets or unsets VEYRA_PREFIX before it asks. The parameterised
 * test also controls XDG_DATA_HOME and HOME.
 */
#include "platform/com/HResult.h"
#include "platform/prefix/Prefix.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>
#include <thread>

namespace {

// For the two optional fields, nullopt leaves the variable unset and "" sets it to nothing; the
// rows expect both to fall through to the next source.
struct PrefixEnvironment {
    std::optional<std::string> prefix;
    std::optional<std::string> dataHome;
    std::string home;
    std::string expected;
};

void SetOrUnset(const char* name, const std::optional<std::string>& value)
{
    // Unsetting matters as much as setting, since a value from an earlier row or from the
    // developer's shell would otherwise decide the result.
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

class PrefixFolderTest : public ::testing::TestWithParam<PrefixEnvironment> {};

TEST_P(PrefixFolderTest, FollowsTheEnvironment)
{
    const PrefixEnvironment& environment = GetParam();
    SetOrUnset("VEYRA_PREFIX", environment.prefix);
    SetOrUnset("XDG_DATA_HOME", environment.dataHome);
    setenv("HOME", environment.home.c_str(), 1);
    EXPECT_EQ(veyra::platform::PrefixFolder(), std::filesystem::path(environment.expected));
}

// VEYRA_PREFIX wins and is used as the folder itself, normalised: /srv/./x/../veyra gives
// /srv/veyra. Otherwise veyra/prefix is added below XDG_DATA_HOME, or below .local/share in HOME.
INSTANTIATE_TEST_SUITE_P(
    Sources, PrefixFolderTest,
    ::testing::Values(PrefixEnvironment{"/srv/veyra", "/data", "/home/u", "/srv/veyra"},
                      PrefixEnvironment{"/srv/veyra/", std::nullopt, "/home/u", "/srv/veyra"},
                      PrefixEnvironment{"/srv/./x/../veyra", std::nullopt, "/home/u", "/srv/veyra"},
                      PrefixEnvironment{"", "/data", "/home/u", "/data/veyra/prefix"},
                      PrefixEnvironment{std::nullopt, "/data", "/home/u", "/data/veyra/prefix"},
                      // A relative XDG_DATA_HOME is ignored: XDG base directories are absolute.
                      PrefixEnvironment{std::nullopt, "relative/data", "/home/u",
                                        "/home/u/.local/share/veyra/prefix"},
                      PrefixEnvironment{std::nullopt, "", "/home/u",
                                        "/home/u/.local/share/veyra/prefix"},
                      PrefixEnvironment{std::nullopt, std::nullopt, "/home/u",
                                        "/home/u/.local/share/veyra/prefix"}));

TEST(PrefixFolder, RelativePrefixIsMadeAbsolute)
{
    setenv("VEYRA_PREFIX", "relative/prefix", 1);
    EXPECT_EQ(veyra::platform::PrefixFolder(),
              std::filesystem::current_path() / "relative" / "prefix");
}

TEST(PrefixFolder, IsReadAnewOnEveryCall)
{
    // Two settings within one process show that the first answer is not cached.
    setenv("VEYRA_PREFIX", "/first", 1);
    EXPECT_EQ(veyra::platform::PrefixFolder(), std::filesystem::path("/first"));
    setenv("VEYRA_PREFIX", "/second", 1);
    EXPECT_EQ(veyra::platform::PrefixFolder(), std::filesystem::path("/second"));
}

// The form the file functions map with gives the same folder, also for a
// relative setting and every spelling lexically_normal takes apart.
TEST(PrefixFolder, TextFormIsTheSameFolder)
{
    const char* const settings[] = {"/srv/veyra", "//srv//./veyra/",    "/../srv/a/../veyra/.",
                                    "/",          "relative/../prefix", "."};
    for (const char* setting : settings) {
        setenv("VEYRA_PREFIX", setting, 1);
        veyra::platform::HostPathText text;
        ASSERT_EQ(veyra::platform::PrefixFolderText(text), ERROR_SUCCESS) << setting;
        // The native text is compared because path equality goes by elements and would overlook a
        // doubled separator.
        EXPECT_EQ(text.View(), veyra::platform::PrefixFolder().native()) << setting;
        // Appending an empty name ends the path in a slash, which parent_path then removes. So
        // /srv/veyra and /srv/veyra/ both give /srv/veyra, and the root stays the root.
        EXPECT_EQ(veyra::platform::PrefixFolder(),
                  (std::filesystem::absolute(setting).lexically_normal() / "").parent_path())
            << setting;
    }
    // The slash makes this one longer than PATH_MAX; the text form must report that instead of
    // cutting the path short.
    setenv("VEYRA_PREFIX", ("/" + std::string(PATH_MAX, 'x')).c_str(), 1);
    veyra::platform::HostPathText text;
    EXPECT_EQ(veyra::platform::PrefixFolderText(text), ERROR_FILENAME_EXCED_RANGE);
}

// A fatal-signal handler maps below the folder kept when the handler went in,
// without reading the environment; every other thread still follows it.
TEST(PrefixFolder, KeptFolderServesOnlyTheThreadHandlingACrash)
{
    using veyra::platform::HostPathText;
    using veyra::platform::PrefixFolderText;
    // A failure reads as empty text, which no expectation below accepts.
    const auto textOf = [] {
        HostPathText text;
        return PrefixFolderText(text) == ERROR_SUCCESS ? std::string(text.View()) : "";
    };
    setenv("VEYRA_PREFIX", "/kept", 1);
    // The first folder kept stays for the whole process, so nothing may have kept a different one
    // before this test.
    veyra::platform::KeepPrefixFolderForCrashes();
    setenv("VEYRA_PREFIX", "/later", 1);
    veyra::platform::KeepPrefixFolderForCrashes();  // the first call keeps it
    {
        // The kept folder applies only while this object lives; after the block the same thread
        // follows the environment again.
        const veyra::platform::ScopedKeptPrefixFolder handling;
        EXPECT_EQ(textOf(), "/kept");
        std::string otherThread;
        // The other thread runs while the scope is active, which shows that the scope binds its
        // own thread only. Joining at once makes the string ready to read.
        std::thread([&] { otherThread = textOf(); }).join();
        EXPECT_EQ(otherThread, "/later");
    }
    EXPECT_EQ(textOf(), "/later");
}

}  // namespace
