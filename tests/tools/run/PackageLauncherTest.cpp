// The control client's package as the install step lays it, and the launcher
// that runs staged packages in their sandbox.

#include "platform/appmodel/PackageStore.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Packages.h"
#include "transform/ControlAllowList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string FileText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(PackageLauncherTest, TheControlClientsPackageIsTheAllowListsFirstEntry)
{
    const auto package =
        veyra::platform::appmodel::ParsePackageMetadata(FileText(VEYRA_CONTROL_METADATA));
    ASSERT_TRUE(package);
    // The publisher id is derived from the configured publisher, so this holds
    // only when the two agree.
    EXPECT_EQ(package->FamilyName(), kControlAllowList[0]);
    EXPECT_EQ(package->command, "bin/veyra-ctl");
}

TEST(PackageLauncherTest, RunsTheLatestStagedVersionInItsSandbox)
{
    veyra::test::TemporaryPrefix prefix;
    for (const char* version : {"1.0.0.0", "2.0.0.0"}) {
        veyra::test::PackageFields fields;
        fields.version = version;
        fields.command = "bin/cat";
        veyra::test::StagePackage(prefix.Path(), fields, {"/usr/bin/cat"});
    }
    // The program sees the metadata that gives it the package's identity.
    veyra::test::ChildProcess launcher(VEYRA_RUN,
                                       {"Tavrel.VeyraControl_n1e5az4kkwpja", "/.flatpak-info"});
    ASSERT_EQ(launcher.WaitForExit(), 0);
    EXPECT_TRUE(launcher.WaitForOutput("name=Tavrel.VeyraControl\n")) << launcher.Output();
    EXPECT_NE(launcher.Output().find("Tavrel.VeyraControl_2.0.0.0_x64__n1e5az4kkwpja"),
              std::string::npos)
        << launcher.Output();
}

TEST(PackageLauncherTest, RefusesAFamilyThatIsNotStaged)
{
    veyra::test::TemporaryPrefix prefix;
    veyra::test::StagePackage(prefix.Path(), {}, {});
    for (const char* family : {"Tavrel.Missing_n1e5az4kkwpja", "tavrel.veyracontrol_n1e5az4kkwpja",
                               "Tavrel.VeyraControl_n1e5az4kkwpja"}) {
        // The last one is staged, but without a command it cannot run.
        veyra::test::ChildProcess launcher(VEYRA_RUN, {family});
        EXPECT_EQ(launcher.WaitForExit(), 1) << family;
    }
}

}  // namespace
