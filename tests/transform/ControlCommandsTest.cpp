// The transform's control callbacks: the four commands, their JSON replies,
// and what 1003 applies and stores.

#include "settings/SettingsJson.h"
#include "settings/SettingsRegistry.h"
#include "tests/transform/Mft0Fixture.h"
#include "transform/ProcessState.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// What one command gave back. The status is the callback's return value and is separate from the
// "code" inside the JSON text: a refused command still returns 0.
struct Reply {
    std::int32_t status;
    std::int32_t length;
    std::u16string text;
};

// Calls the callback directly, with no RPC runtime between. The texts are local copies because the
// callback takes pointers to strings it could change. The length starts at -1, so a callback that
// never sets it cannot pass for one that reported an empty reply.
Reply Execute(std::uint32_t cmd, const std::u16string& msg = u"")
{
    std::u16string client = u"ctl";
    std::u16string message = msg;
    std::int32_t length = -1;
    std::u16string text;
    std::int64_t value = 77;
    const std::int32_t status =
        CMft0::RPC_D_ExecuteCommand(nullptr, &client, cmd, &message, &length, &text, &value);
    return {status, length, text};
}

// Widens one char to one UTF-16 unit without decoding, which is right for ASCII text only.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Replies are compared to the character, so the line breaks, tabs and the spaces around the colons
// are part of what these tests fix.
const std::u16string kInvalidCommand = u"{\n\t\"code\" : 2,\n\t\"msg\" : \"Invalid command\"\n}";
const std::u16string kApplied = u"{\n\t\"code\" : 0,\n\t\"msg\" : \"OK\"\n}";
const std::u16string kRefused = u"{\n\t\"code\" : 3,\n\t\"msg\" : \"Parse json failed\"\n}";

// Reads the record back through the same loader the product uses. The field is filled beforehand
// so that a load which reports success without writing it leaves a value that none of the tests
// expects.
DmftSettings Stored()
{
    DmftSettings stored;
    stored.ulRotate_Status = 0xEEEE;
    EXPECT_TRUE(loadSettingsFromRegistry(&stored));
    return stored;
}

// Compares all bytes of the two records, so a field added later is covered without a change here.
// Padding between fields would count too.
bool Same(const DmftSettings& a, const DmftSettings& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ControlCommands : public Mft0Test {};

TEST_F(ControlCommands, MaxResolutionIsZeroUntilTheInputListIsBuilt)
{
    const Reply reply = Execute(1001);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.text, u"{\n\t\"h\" : 0,\n\t\"w\" : 0\n}");
    // Stands in for building the input list, which is where these two process-wide values normally
    // come from. Creating a second object sets them back to zero, although the first is still
    // alive.
    CameraMaxWidth = 1280;
    CameraMaxHeight = 720;
    EXPECT_EQ(Execute(1001).text, u"{\n\t\"h\" : 720,\n\t\"w\" : 1280\n}");
    // A new object starts from nothing again.
    ComPtr<IMFTransform> second = CreateTransform();
    EXPECT_EQ(Execute(1001).text, u"{\n\t\"h\" : 0,\n\t\"w\" : 0\n}");
}

// 1000 and 1005 lie just outside the accepted range of 1001 to 1004. The largest value would be
// logged as -1 if the number were treated as signed.
TEST_F(ControlCommands, NumbersOutsideTheFourAreInvalidAndLoggedUnsigned)
{
    const struct {
        std::uint32_t cmd;
        const char* logged;
    } cases[] = {{0, "0"}, {1000, "1000"}, {1005, "1005"}, {0xFFFFFFFFu, "4294967295"}};
    for (const auto& c : cases) {
        // Cleared in each round, so that the check for exactly one record counts this command
        // alone.
        log_->clear();
        const Reply reply = Execute(c.cmd, u"ignored");
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.text, kInvalidCommand);
        // Without the terminator.
        EXPECT_EQ(reply.length, 43);
        const std::string expected = std::string("===RPC_D_ExecuteCommand::ctl, cmd:") + c.logged +
                                     ", msg:ignored,out:{\n\t\"code\" : 2,\n\t\"msg\" : \"Invalid "
                                     "command\"\n}";
        const auto records = log_->records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, expected);
        EXPECT_EQ(records[0].severity, veyra::Severity::Info);
        EXPECT_EQ(records[0].function, "CMft0::RPC_D_ExecuteCommand");
    }
}

TEST_F(ControlCommands, StatusFollowsTheStream)
{
    EXPECT_EQ(Execute(1004, u"ignored").text, u"{\n\t\"dmft_status\" : 1\n}");
    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0), S_OK);
    EXPECT_EQ(Execute(1004).text, u"{\n\t\"dmft_status\" : 2\n}");
    ASSERT_EQ(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0), S_OK);
    EXPECT_EQ(Execute(1004).text, u"{\n\t\"dmft_status\" : 3\n}");
    // Releases the fixture's transform. The callbacks are static and work on process-wide state,
    // so they still answer afterwards, and the status tells that the object is gone.
    transform_.Reset();
    EXPECT_EQ(Execute(1004).text, u"{\n\t\"dmft_status\" : 4\n}");
}

// The expected text is packed from the settings in force before the command runs. The message
// tries to set Rotate to 0, and the value must stay 2: command 1002 reads and does not apply what
// it is sent.
TEST_F(ControlCommands, SettingsAreExactlyTheirJsonText)
{
    DmftSettings settings;
    settings.ulRotate_Status = 2;
    CMft0::SetSettingsFromStructure(settings);
    std::string json;
    packSettings(CurrentSettings.load(), json);
    const Reply reply = Execute(1002, u"{\"Rotate\":{\"value\":0}}");
    EXPECT_EQ(reply.text, Wide(json));
    EXPECT_EQ(reply.length, static_cast<std::int32_t>(json.size()));
    EXPECT_EQ(reply.text.find(u"\"code\""), std::u16string::npos);
    EXPECT_EQ(CurrentSettings.load().ulRotate_Status, 2u);
}

TEST_F(ControlCommands, ARefusedSettingsTextChangesNothing)
{
    ComPtr<IMft0> control;
    ASSERT_EQ(transform_.As(&control), S_OK);
    // Disable and the reset flag below put both indicators at 0. An accepted 1003 sets them to 1,
    // as the test of the empty object shows, so a refused text that was partly applied would be
    // noticed here.
    control->Disable();
    SettingsChanged = 0;
    const DmftSettings before = CurrentSettings.load();
    const DmftSettings storedBefore = Stored();
    for (const std::u16string& text :
         {std::u16string(u""), std::u16string(u"not json"), std::u16string(u"{\"Rotate\":"),
          // Parsed, but with values of the wrong type.
          std::u16string(u"{\"Rotate\":{\"value\":\"two\"}}"),
          std::u16string(u"{\"AutoFraming\":{\"SwitchOn\":{\"value\":[1]}}}"),
          std::u16string(u"{\"Debug\":{\"value\":-1}}"), std::u16string(u"{\"Rotate\":5}"),
          std::u16string(u"[1,2]")}) {
        const Reply reply = Execute(1003, text);
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.text, kRefused) << std::string(text.begin(), text.end());
        EXPECT_TRUE(Same(CurrentSettings.load(), before));
        EXPECT_EQ(EnableEffects, 0);
        EXPECT_EQ(SettingsChanged, 0);
        EXPECT_TRUE(Same(Stored(), storedBefore));
    }
}

// An empty object is valid and names no section, so each setting keeps its value, while an empty
// text is refused. The command still counts as applied: effects are enabled, the change flag is
// raised and the record is stored.
TEST_F(ControlCommands, AnEmptyObjectAppliesAndStoresTheRecordInForce)
{
    ComPtr<IMft0> control;
    ASSERT_EQ(transform_.As(&control), S_OK);
    control->Disable();
    SettingsChanged = 0;
    const DmftSettings before = CurrentSettings.load();
    const Reply reply = Execute(1003, u"{}");
    EXPECT_EQ(reply.text, kApplied);
    EXPECT_EQ(reply.length, static_cast<std::int32_t>(kApplied.size()));
    EXPECT_EQ(EnableEffects, 1);
    EXPECT_EQ(SettingsChanged, 1);
    EXPECT_TRUE(Same(CurrentSettings.load(), before));
    EXPECT_TRUE(Same(Stored(), before));
}

// A section missing from the text keeps its settings, but a section that is present is read as a
// whole. Sending AutoScene with only its switch therefore clears the other two rows, and a client
// that wants to keep them must send them.
TEST_F(ControlCommands, PartOfTheSectionsChangesOnlyTheirStatuses)
{
    const DmftSettings before = CurrentSettings.load();
    ASSERT_EQ(Execute(1003,
                      u"{\"Rotate\":{\"value\":3},\"AutoScene\":{\"SwitchOn\":{\"value\":"
                      u"false}}}")
                  .text,
              kApplied);
    DmftSettings expected = before;
    expected.ulRotate_Status = 3;
    expected.ulAutoScene_Switch_Status = 0;
    // The AutoScene section's other rows read as absent, 0.
    expected.ulAutoScene_BacklightWDR_Status = 0;
    expected.ulAutoScene_LowlightImprovement_Status = 0;
    EXPECT_TRUE(Same(CurrentSettings.load(), expected));
    EXPECT_TRUE(Same(Stored(), expected));
}

// While UpscaleActive is set, the record in force keeps super resolution on even though the text
// turns it off. The registry gets the 0 that was asked for, so the two records differ here on
// purpose.
TEST_F(ControlCommands, TheRegistryGetsTheParsedRecordWithoutTheUpscaleBit)
{
    UpscaleActive = 1;
    const Reply reply = Execute(1003, u"{\"SuperResolution\":{\"SwitchOn\":{\"value\":false}}}");
    EXPECT_EQ(reply.text, kApplied);
    EXPECT_EQ(CurrentSettings.load().ulSuperResolution_Switch_Status, 1u);
    EXPECT_EQ(Stored().ulSuperResolution_Switch_Status, 0u);
}

// Each text gives Rotate and Debug the same number, so a record where they differ must mix two
// writes. The starting record has to have them equal too, because the reader may look before the
// first command has finished.
TEST_F(ControlCommands, TwoSettingsCommandsNeverInterleave)
{
    const std::u16string texts[2] = {
        u"{\"Rotate\":{\"value\":1},\"Debug\":{\"value\":1}}",
        u"{\"Rotate\":{\"value\":2},\"Debug\":{\"value\":2}}",
    };
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // The frame path's view: a record either command wrote, never a mixture.
    std::thread reader([&] {
        while (!done) {
            const DmftSettings seen = CurrentSettings.load();
            if (seen.ulRotate_Status != seen.ulDebug_Status) {
                ++torn;
            }
        }
    });
    for (int round = 0; round < 40; ++round) {
        std::thread first([&] { Execute(1003, texts[0]); });
        std::thread second([&] { Execute(1003, texts[1]); });
        first.join();
        second.join();
        // What is in force is what is stored.
        const DmftSettings stored = Stored();
        const DmftSettings inForce = CurrentSettings.load();
        ASSERT_EQ(stored.ulRotate_Status, inForce.ulRotate_Status) << "round " << round;
        ASSERT_EQ(stored.ulRotate_Status, stored.ulDebug_Status);
    }
    // Must come before the join, since the reader loops until it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(ControlCommands, OpenAndCloseOnlyLog)
{
    // Drops what creating the transform logged, so the complete list of messages below holds just
    // the two calls.
    log_->clear();
    std::u16string client = u"companion";
    std::int32_t capacity = 16;
    std::u16string reply;
    RpcContextHandle context = nullptr;
    EXPECT_EQ(CMft0::RPC_D_RemoteOpen(nullptr, &client, &capacity, &reply, &context), 0);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(context, nullptr);
    CMft0::RPC_D_RemoteClose(&context);
    char pointer[32];
    // The close callback logs the address of the handle variable passed to it, not the handle,
    // which is still null. The text is lower-case hexadecimal without a prefix.
    std::snprintf(pointer, sizeof pointer, "%lx", reinterpret_cast<unsigned long>(&context));
    EXPECT_EQ(log_->messages(),
              (std::vector<std::string>{"===RPC_D_RemoteOpen::companion",
                                        std::string("===RPC_D_RemoteClose::") + pointer}));
}

}  // namespace
