// Applying a settings record to the process.

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"

#include <cstring>

namespace {

// Applies settings records through the static entry point and checks the three things it changes:
// the stored record, the effects and change switches, and the log. A record passes a version check
// first; a refused one leaves the stored record and the switches alone and logs one line. An
// accepted one is stored, with super resolution forced on while upscaling is active, and logged
// row by row. All of this state belongs to the process, so the tests reset the switches and clear
// the log just before the call they measure.
DmftSettings WithVersion(const char16_t* units, std::size_t count)
{
    DmftSettings settings;
    // The default text is 1.0.0, so it must be cleared first: writing the units 1.0 over it would
    // otherwise still read 1.0.0. The count must fit the field, because memcpy does not check it.
    std::memset(settings.ustrDMFTVersion, 0, sizeof(settings.ustrDMFTVersion));
    std::memcpy(settings.ustrDMFTVersion, units, count * sizeof(char16_t));
    return settings;
}

TEST_F(Mft0Test, DefaultRecordTurnsTheEffectsOnAfterDisable)
{
    ComPtr<IMft0> control;
    ASSERT_EQ(transform_.As(&control), S_OK);
    control->Enable();
    control->Disable();
    // Cleared after the two control calls, so the 1 expected below can come only from applying the
    // record.
    SettingsChanged = 0;

    CMft0::SetSettingsFromStructure(DmftSettings{});
    EXPECT_EQ(EnableEffects, 1);
    EXPECT_EQ(PrevEnableEffects, 0);
    EXPECT_EQ(SettingsChanged, 1);
}

TEST_F(Mft0Test, AppliedRecordIsLoggedRowByRow)
{
    DmftSettings settings;
    // Rotate and debug status differ from their defaults, so their rows show the applied record's
    // values and not those of a default one.
    settings.ulRotate_Status = 3;
    settings.ulDebug_Status = 2;
    log_->clear();
    CMft0::SetSettingsFromStructure(settings);

    const std::vector<std::string> expected = {
        " EnableEffects:True",
        " Settings==========",
        "ulMajorVersion:1",
        "ulMinorVersion:1",
        "ustrDMFTVersion:1.0.0",
        "ulAutoFraming_Switch_Default:0",
        "ulAutoFraming_Switch_Status:0",
        "ulAutoFraming_PartOfBody_Default:2",
        "ulAutoFraming_PartOfBody_Status:2",
        "ulAutoFraming_AllowMultiplePeople_Default:1",
        "ulAutoFraming_AllowMultiplePeople_Status:1",
        "ulSuperResolution_Switch_Default:1",
        "previousSuperResolution_switch_status:1",
        "ulSuperResolution_Switch_Status:1",
        "ulAutoScene_Switch_Default:1",
        "ulAutoScene_Switch_Status:1",
        "ulAutoScene_BacklightWDR_Default:1",
        "ulAutoScene_BacklightWDR_Status:1",
        "ulAutoScene_LowlightImprovement_Default:1",
        "ulAutoScene_LowlightImprovement_Status:1",
        "ulRotate_Default:0",
        "ulRotate_Status:3",
        "ulDebug_Default:0",
        "ulDebug_Status:2",
        " Settings==========",
    };
    EXPECT_EQ(log_->messages(), expected);
    // Every row must carry the name of the public method, whichever code writes it.
    EXPECT_EQ(FunctionsWith(""),
              std::vector<std::string>(expected.size(), "CMft0::SetSettingsFromStructure"));
}

struct VersionCase {
    const char* name;
    std::u16string units;  // the field's first units; the rest stays NUL
    bool applied;
    const char* shown;  // the record's text in the refusal line
};

class VersionCheck : public Mft0Test, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheck, AppliesOnlyTheOwnVersion)
{
    const VersionCase& c = GetParam();
    DmftSettings settings = WithVersion(c.units.data(), c.units.size());
    settings.ulRotate_Status = 4;
    // Read before the call, because a refusal must keep whatever was stored and not fall back to
    // the defaults.
    const std::uint32_t rotateBefore = CurrentSettings.load().ulRotate_Status;
    // The construction has applied the stored record; a refusal must change neither switch.
    EnableEffects = 0;
    SettingsChanged = 0;
    log_->clear();

    CMft0::SetSettingsFromStructure(settings);

    EXPECT_EQ(EnableEffects, c.applied ? 1 : 0);
    EXPECT_EQ(SettingsChanged, c.applied ? 1 : 0);
    EXPECT_EQ(CurrentSettings.load().ulRotate_Status, c.applied ? 4u : rotateBefore);
    if (!c.applied) {
        // The whole log is compared, so a refusal that went on to write any settings rows would
        // fail.
        EXPECT_EQ(
            log_->messages(),
            std::vector<std::string>{
                std::string(" DMFT version doesn't match, self version:1.0.0, client:") + c.shown});
        EXPECT_EQ(FunctionsWith(""), std::vector<std::string>{"CMft0::SetSettingsFromStructure"});
    }
}

// The text counts up to its first NUL. OwnThenGarbageAfterNul needs the explicit length 9 (five
// characters, the NUL and three more), since a plain literal would end at the NUL and lose the
// garbage. SixthCharacter shows that matching the first five characters is not enough, and
// SixteenUnits that a long text reaches the refusal line uncut.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCheck,
    ::testing::Values(VersionCase{"Own", u"1.0.0", true, ""},
                      VersionCase{"OwnThenGarbageAfterNul", std::u16string(u"1.0.0\0XYZ", 9), true,
                                  ""},
                      VersionCase{"Newer", u"1.0.1", false, "1.0.1"},
                      VersionCase{"SixthCharacter", u"1.0.0a", false, "1.0.0a"},
                      VersionCase{"Empty", u"", false, ""},
                      VersionCase{"SixteenUnits", u"ABCDEFGHIJKLMNOP", false, "ABCDEFGHIJKLMNOP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mft0Test, UpscaledOutputForcesSuperResolutionOn)
{
    // Must be set before the record is applied, since the switch is forced during that call.
    UpscaleActive = 1;
    DmftSettings settings;
    settings.ulSuperResolution_Switch_Status = 0;
    log_->clear();
    CMft0::SetSettingsFromStructure(settings);

    EXPECT_EQ(CurrentSettings.load().ulSuperResolution_Switch_Status, 1u);
    // The forcing works on a copy: the caller's record keeps its 0, and the log shows both the
    // requested 0 and the resulting 1.
    EXPECT_EQ(settings.ulSuperResolution_Switch_Status, 0u);
    EXPECT_TRUE(log_->contains("previousSuperResolution_switch_status:0"));
    EXPECT_TRUE(log_->contains("ulSuperResolution_Switch_Status:1"));
}

TEST_F(Mft0Test, RecordIsCopiedWholeWithoutLogger)
{
    // With no logger installed the rows have nowhere to go, but storing and announcing the record
    // must not depend on that.
    veyra::UninstallLogger();
    DmftSettings settings;
    // Major version 77 is accepted because the check looks at the version text, which is still the
    // default here; this number and the odd values below are stored as given, without range
    // checks.
    settings.ulMajorVersion = 77;
    settings.ulAutoFraming_PartOfBody_Default = 0xFFFFFFFF;
    settings.ulAutoScene_LowlightImprovement_Status = 9;
    settings.ulDebug_Default = 5;
    CMft0::SetSettingsFromStructure(settings);

    const DmftSettings current = CurrentSettings.load();
    EXPECT_EQ(std::memcmp(&current, &settings, sizeof(settings)), 0);
    EXPECT_EQ(SettingsChanged, 1);
    EXPECT_EQ(EnableEffects, 1);
}

}  // namespace
