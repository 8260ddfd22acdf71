#include "platform/prefix/Prefix.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A test that makes no prefix of its own must not reach the developer's.
TEST(DefaultTestPrefix, LiesBelowAFileWhereNothingCanBeCreated)
{
    const std::filesystem::path prefix = veyra::platform::PrefixFolder();
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.parent_path())) << prefix;
    std::error_code error;
    EXPECT_FALSE(std::filesystem::create_directories(prefix / "drive_c", error));
    EXPECT_FALSE(std::filesystem::exists(prefix));
}

}  // namespace
