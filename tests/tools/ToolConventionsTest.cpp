// What every tool answers the way people know from other tools: --help, -h
// and /? print the usage on standard output and exit 0; --version prints the
// tool's name and version.

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct Tool {
    const char* name;
    const char* program;
    const char* usage;  // how its usage begins
};

class ToolConventions : public ::testing::TestWithParam<Tool> {
protected:
    veyra::test::TemporaryPrefix prefix_;
};

TEST_P(ToolConventions, HelpAndVersion)
{
    const Tool& tool = GetParam();
    for (const char* help : {"--help", "-h", "/?"}) {
        const veyra::test::ToolRun run =
            veyra::test::RunTool(tool.program, {help}, prefix_.Scratch());
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_EQ(run.out.rfind(tool.usage, 0), 0u) << help << ": " << run.out;
        EXPECT_EQ(run.err, "") << help;
    }
    const veyra::test::ToolRun version =
        veyra::test::RunTool(tool.program, {"--version"}, prefix_.Scratch());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string(tool.name) + " " + VEYRA_VERSION + "\n");
    // Asking touches no prefix.
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolConventions,
    ::testing::Values(Tool{"veyra-frameserver", VEYRA_FRAMESERVER, "usage: veyra-frameserver"},
                      Tool{"veyra-reg", VEYRA_REG, "The registry of the platform prefix"},
                      Tool{"veyra-regsvr", VEYRA_REGSVR, "Usage: veyra-regsvr"},
                      Tool{"veyra-rc", VEYRA_RC, "usage: veyra-rc"},
                      Tool{"veyra-ctl", VEYRA_CTL, "Usage: veyra-ctl"}),
    [](const ::testing::TestParamInfo<Tool>& info) {
        std::string name = info.param.name;
        name.erase(0, name.find('-') + 1);
        return name;
    });

}  // namespace
