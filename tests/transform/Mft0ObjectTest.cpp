// The transform object's identity, its life cycle and its two small interfaces.

#include "settings/SettingsRegistry.h"
#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"

#include <gmock/gmock.h>

#include <climits>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// COM identity demands that a query for IUnknown gives the same pointer from whichever interface
// it starts, so the test asks through two interfaces and compares the raw pointers.
TEST_F(Mft0Test, AnswersItsThreeInterfacesAndOneIUnknown)
{
    ComPtr<IMft0> control;
    ComPtr<IInspectable> inspectable;
    ComPtr<IUnknown> unknownFromTransform;
    ComPtr<IUnknown> unknownFromControl;
    ASSERT_EQ(transform_.As(&control), S_OK);
    ASSERT_EQ(transform_.As(&inspectable), S_OK);
    ASSERT_EQ(transform_.As(&unknownFromTransform), S_OK);
    ASSERT_EQ(control.As(&unknownFromControl), S_OK);
    EXPECT_EQ(unknownFromTransform.Get(), unknownFromControl.Get());

    // An interface outside the set must give E_NOINTERFACE and leave a null pointer, so that a
    // caller who skips the result does not use a stray one.
    ComPtr<IMFAttributes> notOffered;
    EXPECT_EQ(transform_.As(&notOffered), E_NOINTERFACE);
    EXPECT_EQ(notOffered.Get(), nullptr);
}

TEST_F(Mft0Test, ConstructionLogsAndDestructionMarksTheProcessStatus)
{
    EXPECT_TRUE(log_->contains("Init DMFT0"));
    EXPECT_EQ(DmftStatus, kDmftStatusConstructed);
    // Both fixture members are cleared before the checks, because the expectations below hold only
    // once the destructor has run.
    transform_.Reset();
    mft_ = nullptr;
    EXPECT_TRUE(log_->contains("CMft0 quit"));
    EXPECT_EQ(DmftStatus, kDmftStatusDestroyed);
    EXPECT_THAT(FunctionsWith("Init DMFT0"), ElementsAre("CMft0::CMft0"));
    EXPECT_THAT(FunctionsWith("CMft0 quit"), ElementsAre("CMft0::~CMft0"));
}

TEST_F(Mft0Test, SecondObjectResetsTheProcessWideState)
{
    // Each global first gets a value the constructor does not leave there, so a reset that is
    // dropped shows up as a failed check. The fixture's own transform is still alive meanwhile:
    // constructing a second object resets state that the first one also uses.
    EnableEffects = 1;
    PrevEnableEffects = 1;
    SettingsChanged = 1;
    UpscaleActive = 1;
    FullHdOffered = 1;
    CameraMaxWidth = 1280;
    CameraMaxHeight = 720;
    DmftStatus = kDmftStatusStreaming;
    // A stored record of another version is not applied, so the start-up of
    // the second object leaves the reset switches as they are.
    DmftSettings foreign;
    foreign.ustrDMFTVersion[0] = u'2';
    // The save has to come before the construction that reads it. With the default record in
    // place, the start-up would switch the effects on and EnableEffects would end as 1, not 0.
    ASSERT_TRUE(saveSettingsToRegistry(&foreign));

    const ComPtr<IMFTransform> second = CreateTransform();
    EXPECT_EQ(EnableEffects, 0);
    EXPECT_EQ(PrevEnableEffects, 0);
    EXPECT_EQ(SettingsChanged, 0);
    EXPECT_EQ(UpscaleActive, 0);
    EXPECT_EQ(FullHdOffered, 0);
    EXPECT_EQ(CameraMaxWidth, 0u);
    EXPECT_EQ(CameraMaxHeight, 0u);
    EXPECT_EQ(DmftStatus, kDmftStatusConstructed);
}

TEST_F(Mft0Test, EnableAndDisableSwitchTheEffectsForTheProcess)
{
    ComPtr<IMft0> control;
    ASSERT_EQ(transform_.As(&control), S_OK);
    UINT percent = 0;
    BOOL enabled = FALSE;
    // The default record the construction applied has turned the effects on.
    ASSERT_EQ(control->GetDspSetting(&percent, &enabled), S_OK);
    EXPECT_EQ(percent, 50u);
    EXPECT_EQ(enabled, TRUE);

    // Disable comes first because the effects start out on. That way both calls cause a visible
    // change, 1 to 0 and then 0 to 1.
    EXPECT_EQ(control->Disable(), S_OK);
    EXPECT_EQ(EnableEffects, 0);
    EXPECT_EQ(control->Enable(), S_OK);
    EXPECT_EQ(EnableEffects, 1);
}

TEST_F(Mft0Test, UpdateDspKeepsAnyValue)
{
    ComPtr<IMft0> control;
    ASSERT_EQ(transform_.As(&control), S_OK);
    // The values lie on both sides of 100 and reach the largest UINT. Reading 101 back as 101
    // shows that the setter neither clamps nor refuses a figure above one hundred percent.
    for (UINT value : {0u, 100u, 101u, UINT_MAX}) {
        EXPECT_EQ(control->UpdateDsp(value), S_OK);
        UINT percent = 0;
        BOOL enabled = FALSE;
        ASSERT_EQ(control->GetDspSetting(&percent, &enabled), S_OK);
        EXPECT_EQ(percent, value);
    }
}

TEST_F(Mft0Test, GetDspSettingRefusesNullPointersAndWritesNothing)
{
    ComPtr<IMft0> control;
    ASSERT_EQ(transform_.As(&control), S_OK);
    // The 7s are markers. BOOL is an int, so it can hold a value that is neither TRUE nor FALSE,
    // and any write by a refused call would show.
    UINT percent = 7;
    BOOL enabled = 7;
    // The refusal is reported on standard output as well as in the log, so the output is captured
    // around just these two calls.
    testing::internal::CaptureStdout();
    EXPECT_EQ(control->GetDspSetting(nullptr, &enabled), E_INVALIDARG);
    EXPECT_EQ(control->GetDspSetting(&percent, nullptr), E_INVALIDARG);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(percent, 7u);
    EXPECT_EQ(enabled, 7);
    EXPECT_THAT(printed, HasSubstr("HR=80070057 File: Mft0 Ln:  "));
    // Each refused call leaves two log records, one with HR= and one with hr:, hence two entries
    // per pattern for the two calls. 80070057 is E_INVALIDARG in hexadecimal.
    EXPECT_THAT(FunctionsWith("HR=80070057"),
                ElementsAre("CMft0::GetDspSetting", "CMft0::GetDspSetting"));
    EXPECT_THAT(FunctionsWith("hr:80070057"),
                ElementsAre("CMft0::GetDspSetting", "CMft0::GetDspSetting"));
}

TEST_F(Mft0Test, InspectableNamesNothing)
{
    ComPtr<IInspectable> inspectable;
    ASSERT_EQ(transform_.As(&inspectable), S_OK);

    // Count and pointer start with junk so that the expected 0 and nullptr must have been written
    // by the call. The junk pointer is only compared, not followed.
    ULONG count = 5;
    IID* iids = reinterpret_cast<IID*>(&count);
    EXPECT_EQ(inspectable->GetIids(&count, &iids), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(iids, nullptr);
    EXPECT_EQ(inspectable->GetIids(nullptr, &iids), E_INVALIDARG);
    EXPECT_EQ(inspectable->GetIids(&count, nullptr), E_INVALIDARG);

    HSTRING name = reinterpret_cast<HSTRING>(&count);
    EXPECT_EQ(inspectable->GetRuntimeClassName(&name), S_OK);
    UINT32 length = 9;
    EXPECT_EQ(std::u16string(WindowsGetStringRawBuffer(name, &length)), u"");
    EXPECT_EQ(length, 0u);
    WindowsDeleteString(name);

    // Unlike GetDspSetting, this refusal has to stay silent on standard output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(inspectable->GetRuntimeClassName(nullptr), E_INVALIDARG);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The level starts at the opposite value, so BaseTrust can only come from the call.
    TrustLevel level = FullTrust;
    EXPECT_EQ(inspectable->GetTrustLevel(&level), S_OK);
    EXPECT_EQ(level, BaseTrust);
    EXPECT_EQ(inspectable->GetTrustLevel(nullptr), E_INVALIDARG);
}

}  // namespace
