// veyra-ctl as a script runs it: its exit status and its one line on standard
// error when no reply comes.

#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using veyra::test::RunTool;
using veyra::test::ToolRun;

// Runs veyra-ctl in a prefix where no transform has been started and checks exit status, standard
// output and standard error. The fixture gives each test its own prefix, and Run passes the
// arguments on with that prefix's scratch folder. Exit 3 stands for nobody answering and exit 2
// for a command line that was refused.
class ControlClientTool : public ::testing::Test {
protected:
    ToolRun Run(const std::vector<std::string>& arguments)
    {
        return RunTool(VEYRA_CTL, arguments, prefix_.Scratch());
    }
    veyra::test::TemporaryPrefix prefix_;
};

// The first line break must also be the last character: "ab\n" has it at 2 of 3, while "a\nb\n"
// has it at 1 of 4. The test for empty text is needed because size() - 1 would wrap to npos, which
// is also what find returns there.
bool OneLine(const std::string& text)
{
    return !text.empty() && text.find('\n') == text.size() - 1;
}

TEST_F(ControlClientTool, WithoutATransformSaysSoAndExitsWith3)
{
    // The first entry spells out its type because it fixes the element type of the list for the
    // bare braces after it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"status"}, {"set-settings", "{}"}, {"exec", "7"}}) {
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(OneLine(run.err)) << run.err;
        EXPECT_NE(run.err.find("veyra-ctl: no transform is serving in the prefix " +
                               prefix_.Path().string()),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(ControlClientTool, BadUsageExitsWith2)
{
    const ToolRun unknown = Run({"reboot"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown command reboot"), std::string::npos);
    // A settings file that cannot be read is named, and nothing is sent.
    const ToolRun missing = Run({"set-settings", (prefix_.Scratch() / "none.json").string()});
    // No transform serves here either, so 2 instead of 3 shows that the file is read before a
    // transform is looked for.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(OneLine(missing.err)) << missing.err;
    EXPECT_NE(missing.err.find("cannot read " + (prefix_.Scratch() / "none.json").string() +
                               ": No such file or directory"),
              std::string::npos)
        << missing.err;
}

TEST_F(ControlClientTool, HelpGoesToStandardOutput)
{
    const ToolRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: veyra-ctl"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

}  // namespace
