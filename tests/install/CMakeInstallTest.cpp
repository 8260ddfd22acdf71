// cmake --install as a newcomer runs it: the modules go into the prefix that
// VEYRA_PREFIX names at install time, the host tools where --prefix says, and
// the installed tools run from there.

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(CMakeInstall, ModulesFollowVeyraPrefixAndToolsThePrefixAsked)
{
    const veyra::test::TemporaryPrefix prefix;  // VEYRA_PREFIX names it from now on
    const std::filesystem::path host = prefix.Scratch() / "host";
    const veyra::test::ToolRun install = veyra::test::RunTool(
        CMAKE_COMMAND, {"--install", VEYRA_BUILD_DIR, "--prefix", host.string()}, prefix.Scratch());
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

    const std::filesystem::path folder = prefix.Path() / "drive_c/Program Files/Tavrel/Veyra";
    for (const char* module :
         {"Veyra.dll", "FaceDetect.dll", "FaceDetectDLL.dll", "AutoFramingDLL.dll", "AutoScene.dll",
          "ImageScalingDLL.dll", "libveyra-platform.so"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / module)) << module;
    }
    for (const char* tool : {"veyra-reg", "veyra-regsvr", "veyra-frameserver"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(host / "bin" / tool)) << tool;
    }

    // The installed tools find their library and register the installed module.
    const veyra::test::ToolRun registered =
        veyra::test::RunTool((host / "bin" / "veyra-regsvr").string(),
                             {"C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll"}, prefix.Scratch());
    EXPECT_EQ(registered.exitCode, 0) << registered.err;
    const veyra::test::ToolRun streamed =
        veyra::test::RunTool((host / "bin" / "veyra-frameserver").string(),
                             {"--frames", "2", "--size", "640x480"}, prefix.Scratch());
    EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
}

}  // namespace
