/*
 * Checks how package metadata becomes an identity and how staged packages are then found by full
 * name or by family. The metadata tests hand text straight to ParsePackageMetadata. The store
 * tests first stage packages in a prefix of their own and then ask for them, so the answers depend
 * on what the test itself put there.
 */
#include "platform/appmodel/AppModel.h"
#include "platform/appmodel/PackageStore.h"
#include "platform/com/HResult.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/Packages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using veyra::platform::appmodel::ParsePackageMetadata;
using veyra::platform::appmodel::StagedPackage;

// A metadata text and whether the parser must give an identity for it; the first field is printed
// when the answer is wrong.
struct MetadataCase {
    const char* what;
    const char* text;
    bool accepted;
};

TEST(PackageMetadataTest, AcceptsOnlyWellFormedIdentities)
{
    // Some cases mark a limit from both sides: the name Abc is accepted and Ab refused, four
    // version parts are accepted and three or five refused. A version part has 16 bits, so 65536
    // is one too many. The value CN=A has an equals sign of its own, so a key ends at the first
    // one in its line.
    const MetadataCase cases[] = {
        {"complete",
         "[Application]\nname=Tavrel.VeyraControl\ncommand=bin/veyra-ctl\n"
         "[Package]\npublisher=CN=Tavrel\nversion=1.2.3.4\narchitecture=x64\n",
         true},
        {"neutral by default",
         "[Application]\nname=Abc\n[Package]\npublisher=CN=A\nversion=0.0.0.0\n", true},
        {"comments and blanks",
         "# made by hand\n\n[Application]\n name = Abc \n[Package]\n"
         "publisher = CN=A\nversion=1.0.0.0\n",
         true},
        {"no name", "[Application]\n[Package]\npublisher=CN=A\nversion=1.0.0.0\n", false},
        {"name too short", "[Application]\nname=Ab\n[Package]\npublisher=CN=A\nversion=1.0.0.0\n",
         false},
        {"name with a slash",
         "[Application]\nname=../Abc\n[Package]\npublisher=CN=A\nversion=1.0.0.0\n", false},
        {"name with an underscore",
         "[Application]\nname=A_bc\n[Package]\npublisher=CN=A\nversion=1.0.0.0\n", false},
        {"no publisher", "[Application]\nname=Abc\n[Package]\nversion=1.0.0.0\n", false},
        {"three version parts",
         "[Application]\nname=Abc\n[Package]\npublisher=CN=A\nversion=1.0.0\n", false},
        {"five version parts",
         "[Application]\nname=Abc\n[Package]\npublisher=CN=A\nversion=1.0.0.0.0\n", false},
        {"version part too large",
         "[Application]\nname=Abc\n[Package]\npublisher=CN=A\nversion=65536.0.0.0\n", false},
        {"unknown architecture",
         "[Application]\nname=Abc\n[Package]\npublisher=CN=A\n"
         "version=1.0.0.0\narchitecture=sparc\n",
         false},
        {"command climbing out",
         "[Application]\nname=Abc\ncommand=../../bin/sh\n[Package]\n"
         "publisher=CN=A\nversion=1.0.0.0\n",
         false},
        {"absolute command",
         "[Application]\nname=Abc\ncommand=/bin/sh\n[Package]\n"
         "publisher=CN=A\nversion=1.0.0.0\n",
         false},
        {"key before any group", "name=Abc\n[Package]\npublisher=CN=A\nversion=1.0.0.0\n", false},
        {"not a key file", "[Application]\nname Abc\n", false},
    };
    for (const MetadataCase& metadata : cases) {
        // Only the presence of an identity is compared here; the next test looks at the values.
        EXPECT_EQ(ParsePackageMetadata(metadata.text).has_value(), metadata.accepted)
            << metadata.what;
    }
}

TEST(PackageMetadataTest, NamesThePackageAsThePlatformDoes)
{
    const auto identity = ParsePackageMetadata(
        "[Application]\nname=Tavrel.VeyraControl\n[Package]\npublisher=CN=Tavrel\n"
        "version=1.2.3.4\narchitecture=x64\norigin=DeveloperSigned\n");
    ASSERT_TRUE(identity);
    // The parts are name, version, architecture, resource and publisher id. The resource part is
    // empty, which leaves two underscores in a row. The family name keeps only the name and the
    // publisher id, so it is the same for every version.
    EXPECT_EQ(identity->FullName(), u"Tavrel.VeyraControl_1.2.3.4_x64__n1e5az4kkwpja");
    EXPECT_EQ(identity->FamilyName(), u"Tavrel.VeyraControl_n1e5az4kkwpja");
    EXPECT_EQ(identity->version.Parts.Major, 1);
    EXPECT_EQ(identity->version.Parts.Revision, 4);
    EXPECT_EQ(identity->version.Version, 0x0001000200030004u);
    EXPECT_EQ(identity->origin, PackageOrigin_DeveloperSigned);
}

class PackageStoreTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no staged package carries over to
    // the next.
    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(PackageStoreTest, AnswersForAStagedPackage)
{
    const auto staged = veyra::test::StagePackage(prefix_.Path(), {}, {});
    const std::u16string fullName = staged.FullName();
    ASSERT_EQ(fullName, u"Tavrel.VeyraControl_1.0.0.0_x64__n1e5az4kkwpja");

    // The first call has no buffer and only learns the length needed, terminator included; the
    // second fills a buffer of that length.
    UINT32 length = 0;
    EXPECT_EQ(GetPackagePathByFullName(fullName.c_str(), &length, nullptr),
              ERROR_INSUFFICIENT_BUFFER);
    const std::u16string expected =
        u"C:\\Program Files\\WindowsApps\\Tavrel.VeyraControl_1.0.0.0_x64__n1e5az4kkwpja";
    ASSERT_EQ(length, expected.size() + 1);
    // Filled with question marks, so the terminator compared below must have been written by the
    // call.
    std::u16string path(length, u'?');
    EXPECT_EQ(GetPackagePathByFullName(fullName.c_str(), &length, path.data()), ERROR_SUCCESS);
    EXPECT_EQ(path, expected + u'\0');

    PackageOrigin origin = PackageOrigin_Unknown;
    EXPECT_EQ(GetStagedPackageOrigin(fullName.c_str(), &origin), ERROR_SUCCESS);
    EXPECT_EQ(origin, PackageOrigin_DeveloperUnsigned);
}

TEST_F(PackageStoreTest, KnowsNoOtherNames)
{
    veyra::test::StagePackage(prefix_.Path(), {}, {});
    // Near misses of the staged name: another version, other letter case, and a path that climbs
    // out and leads back to the very same folder. A name has to match as a whole and is not
    // followed as a path.
    const char16_t* unknown[] = {
        u"Tavrel.VeyraControl_1.0.0.1_x64__n1e5az4kkwpja",
        u"tavrel.veyracontrol_1.0.0.0_x64__n1e5az4kkwpja",
        u"..",
        u"Tavrel.VeyraControl_1.0.0.0_x64__n1e5az4kkwpja/../Tavrel.VeyraControl_1.0.0.0_x64__"
        u"n1e5az4kkwpja",
        u"",
    };
    for (const char16_t* name : unknown) {
        UINT32 length = 0;
        PackageOrigin origin = PackageOrigin_Unknown;
        EXPECT_EQ(GetPackagePathByFullName(name, &length, nullptr), ERROR_NOT_FOUND);
        // An unknown name leaves the length at 0, so a caller gets no size to allocate.
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(GetStagedPackageOrigin(name, &origin), ERROR_NOT_FOUND);
    }
}

TEST_F(PackageStoreTest, AFolderCountsOnlyUnderItsPackagesOwnName)
{
    const auto staged = veyra::test::StagePackage(prefix_.Path(), {}, {});
    const auto renamed =
        staged.folder.parent_path() / "Tavrel.VeyraControl_9.0.0.0_x64__n1e5az4kkwpja";
    std::filesystem::rename(staged.folder, renamed);
    EXPECT_FALSE(StagedPackage(u"Tavrel.VeyraControl_9.0.0.0_x64__n1e5az4kkwpja"));
    EXPECT_FALSE(StagedPackage(staged.FullName()));
}

TEST_F(PackageStoreTest, AnOriginLeftOutIsNotFound)
{
    veyra::test::PackageFields fields;
    fields.origin.clear();
    const auto staged = veyra::test::StagePackage(prefix_.Path(), fields, {});
    // Starts at a value that staging did not supply, so the check below shows that a failed call
    // leaves it untouched. The package itself still counts as staged.
    PackageOrigin origin = PackageOrigin_Store;
    EXPECT_EQ(GetStagedPackageOrigin(staged.FullName().c_str(), &origin), ERROR_NOT_FOUND);
    EXPECT_EQ(origin, PackageOrigin_Store);
    EXPECT_TRUE(StagedPackage(staged.FullName()));
}

TEST_F(PackageStoreTest, TheLatestVersionOfAFamilyRuns)
{
    for (const char* version : {"1.0.0.0", "1.10.0.0", "1.2.0.0"}) {
        veyra::test::PackageFields fields;
        fields.version = version;
        veyra::test::StagePackage(prefix_.Path(), fields, {});
    }
    // Another family with a higher version, which must not be taken for the latest of this one.
    veyra::test::PackageFields other;
    other.name = "Tavrel.Other";
    other.version = "9.0.0.0";
    veyra::test::StagePackage(prefix_.Path(), other, {});

    const auto latest =
        veyra::platform::appmodel::LatestStagedPackage(u"Tavrel.VeyraControl_n1e5az4kkwpja");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->FullName(), u"Tavrel.VeyraControl_1.10.0.0_x64__n1e5az4kkwpja");
    // The same name with another publisher id is a different family, and nothing is staged for it.
    EXPECT_FALSE(
        veyra::platform::appmodel::LatestStagedPackage(u"Tavrel.VeyraControl_0000000000000"));
}

}  // namespace
