/*
 * Pins down the string hash and the lookup that maps a library's file name to its switch value in
 * the settings. The hash tests spell out the arithmetic step by step, so a change of seed,
 * direction or sign extension shows up. The lookup runs over a table of names and settings with
 * the expected result for each.
 */
#include "plugins/DllSwitch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(HashString, EmptyTextIsTheSeed)
{
    EXPECT_EQ(hashString(""), 5381u);
    EXPECT_EQ(hashString("abc", 3), 5381u);  // from the terminator on
}

TEST(HashString, OneCharacterIsFoldedIntoTheSeed)
{
    // 33 * 5381 is 177573, and XOR with 97 gives 177604.
    EXPECT_EQ(hashString("a"), (33u * 5381u) ^ 'a');
    EXPECT_EQ(hashString("xa", 1), hashString("a"));
    // Characters above 0x7F are signed 8-bit values, widened with their sign.
    EXPECT_EQ(hashString("\xe9"), (33u * 5381u) ^ 0xFFFFFFE9u);
}

TEST(HashString, FoldsFromTheLastCharacterToTheFirst)
{
    // 'b' goes in first: 177573 ^ 98 = 177607. Then 33 * 177607 = 5861031, and XOR with 'a' gives
    // 5861062.
    const std::uint32_t inner = (33u * 5381u) ^ 'b';
    EXPECT_EQ(hashString("ab"), (33u * inner) ^ 'a');
}

TEST(HashString, ThePluginNamesDiffer)
{
    const std::set<std::uint32_t> hashes = {
        hashString("FaceDetectDLL.dll"), hashString("AutoFramingDLL.dll"),
        hashString("AutoScene.dll"), hashString("ImageScalingDLL.dll")};
    // A set drops duplicates, so a size of 4 means that no two names collide.
    EXPECT_EQ(hashes.size(), 4u);
}

// The table fills the fields by position, and four of them share a type, so a reordering would
// compile and silently swap switches.
struct SwitchCase {
    const char* name;
    std::uint32_t autoFraming;
    std::uint32_t autoScene;
    std::uint32_t superResolution;
    std::uint32_t expected;
};

class DllSwitchStatus : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DllSwitchStatus, FollowsTheLibrarysSwitch)
{
    const SwitchCase& c = GetParam();
    DmftSettings settings;
    settings.ulAutoFraming_Switch_Status = c.autoFraming;
    settings.ulAutoScene_Switch_Status = c.autoScene;
    settings.ulSuperResolution_Switch_Status = c.superResolution;
    EXPECT_EQ(getDllSwitchStatus(c.name, settings), c.expected) << c.name;
}

// Results are amounts, not flags: with framing and scene both at 1, face detection expects their
// sum, 2.
INSTANTIATE_TEST_SUITE_P(
    Libraries, DllSwitchStatus,
    ::testing::Values(
        // Face detection runs for framing and for scene enhancement alike.
        SwitchCase{"FaceDetectDLL.dll", 0, 0, 1, 0}, SwitchCase{"FaceDetectDLL.dll", 1, 0, 0, 1},
        SwitchCase{"FaceDetectDLL.dll", 0, 1, 0, 1}, SwitchCase{"FaceDetectDLL.dll", 1, 1, 0, 2},
        SwitchCase{"AutoFramingDLL.dll", 1, 0, 0, 1}, SwitchCase{"AutoFramingDLL.dll", 0, 1, 1, 0},
        SwitchCase{"AutoScene.dll", 0, 1, 0, 1}, SwitchCase{"AutoScene.dll", 1, 0, 1, 0},
        SwitchCase{"ImageScalingDLL.dll", 0, 0, 1, 1},
        SwitchCase{"ImageScalingDLL.dll", 1, 1, 0, 0},
        // Values pass through as they are stored.
        SwitchCase{"AutoScene.dll", 0, 7, 0, 7},
        // Unknown names, and names that are not exactly a library's, switch nothing on.
        SwitchCase{"", 1, 1, 1, 0}, SwitchCase{"settings.dat", 1, 1, 1, 0},
        SwitchCase{"autoscene.dll", 1, 1, 1, 0}, SwitchCase{"AutoScene", 1, 1, 1, 0},
        SwitchCase{"C:\\Program Files\\Tavrel\\Veyra\\AutoScene.dll", 1, 1, 1, 0}));

}  // namespace
