#include "platform/prefix/Prefix.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace {

struct PrefixEnvironment {
    std::optional<std::string> prefix;
    std::optional<std::string> dataHome;
    std::string home;
    std::string expected;
};

void SetOrUnset(const char* name, const std::optional<std::string>& value)
{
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
    setenv("VEYRA_PREFIX", "/first", 1);
    EXPECT_EQ(veyra::platform::PrefixFolder(), std::filesystem::path("/first"));
    setenv("VEYRA_PREFIX", "/second", 1);
    EXPECT_EQ(veyra::platform::PrefixFolder(), std::filesystem::path("/second"));
}

}  // namespace
