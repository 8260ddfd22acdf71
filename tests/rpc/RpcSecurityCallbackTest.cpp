// Caller admission with real callers: packaged programs in their sandbox and
// desktop programs in the prefix, against the allow-list of a registered host.

#include "rpc/RpcSecurityCallback.h"

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/rpc/CallAttributes.h"
#include "platform/security/ClientIdentity.h"
#include "platform/security/UserName.h"
#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"
#include "rpc/RpcServerHost.h"
#include "tests/platform/rpc/RpcTestPrefix.h"
#include "tests/rpc/IdentificationServer.h"
#include "tests/support/Packages.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tavrel::Veyra::RpcServer::RpcSecurityCallback;

constexpr char16_t kControlFamily[] = u"Tavrel.VeyraControl_n1e5az4kkwpja";
// This name has no dot, so an executable that bears it without an extension keeps its whole name.
// The control family above would be cut to "Tavrel" in that case.
constexpr char16_t kGuidFamily[] = u"5f0c3a9e-2b7d-4e1a-9c4f-8d2e6b1a7c30_n1e5az4kkwpja";
// The same name in narrow characters, for building file names.
constexpr char kGuidFamilyText[] = "5f0c3a9e-2b7d-4e1a-9c4f-8d2e6b1a7c30_n1e5az4kkwpja";

class RpcSecurityCallbackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({sink_}, veyra::Severity::Debug)); }
    void TearDown() override
    {
        // The host is registered for the whole process, so it would reach into the next test if it
        // stayed. It goes before the logger does.
        Tavrel::Veyra::RpcServer::DestoryRpcServer();
        veyra::UninstallLogger();
    }

    // The host of the probe endpoint, with this allow-list.
    void RegisterHost(const std::vector<std::u16string>& allowed)
    {
        // A test that wants another list calls DestoryRpcServer first, so that the new list does
        // not meet a host made with the old one.
        Tavrel::Veyra::RpcServer::CreateOrGetRpcServer(veyra::test::kProbeEndpoint, allowed);
    }

    // Stages a package whose command is the caller probe, so that starting the package makes one
    // call to the endpoint.
    veyra::platform::appmodel::PackageIdentity StageProbe(
        const std::string& name = "Tavrel.VeyraControl")
    {
        veyra::test::PackageFields fields;
        fields.name = name;
        fields.command = "bin/caller-probe";
        return veyra::test::StagePackage(prefix_.Path(), fields, {veyra::test::CallerProbe()});
    }

    // The status a packaged caller's call gets.
    int PackagedCall(const veyra::platform::appmodel::PackageIdentity& package)
    {
        veyra::test::SandboxedProcess caller(package, prefix_.Path(), {"VeyraIdentificationProbe"});
        caller.Launcher().WaitForOutput("\n");
        caller.Launcher().WaitForExit();
        // Stays -1 if the caller printed no status line, which matches none of the expected
        // results.
        int status = -1;
        std::sscanf(caller.Launcher().Output().c_str(), "status %d", &status);
        return status;
    }

    int DesktopCall(const std::filesystem::path& program, const std::string& name)
    {
        return veyra::test::CallStatus(veyra::test::InstallTool(prefix_.Path(), program, name));
    }

    // Collects the warnings in the order they were logged, and checks on the way that each came
    // from the security callback. Messages of other severities, such as those of identification,
    // are passed over.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> warnings;
        for (const veyra::LoggedRecord& record : sink_->records()) {
            if (record.severity == veyra::Severity::Warning) {
                EXPECT_EQ(record.function, "Tavrel::Veyra::RpcServer::RpcSecurityCallback");
                warnings.push_back(record.message);
            }
        }
        return warnings;
    }

    // Shared with the logger, which writes into it while the test reads the records.
    std::shared_ptr<veyra::MemorySink> sink_ = std::make_shared<veyra::MemorySink>();
    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(RpcSecurityCallbackTest, APackagedCallerOnTheListIsAdmitted)
{
    // The matching entry stands second, so a check that stopped at the first entry would refuse
    // this caller.
    RegisterHost({u"Tavrel.Other_n1e5az4kkwpja", kControlFamily});
    veyra::test::IdentificationServer server(
        [](void* context) { return RpcSecurityCallback(nullptr, context); });
    EXPECT_EQ(PackagedCall(StageProbe()), RPC_S_OK);
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

// Each list is a near miss for the same package, so a comparison that ignored case, trimmed
// blanks, accepted a prefix or took an empty entry as a wildcard would let one of them through.
TEST_F(RpcSecurityCallbackTest, NamesMustMatchUnitForUnit)
{
    const struct {
        const char* what;
        std::vector<std::u16string> allowed;
    } lists[] = {
        {"the entry in other letter case", {u"tavrel.veyracontrol_n1e5az4kkwpja"}},
        {"the entry with a trailing blank", {u"Tavrel.VeyraControl_n1e5az4kkwpja "}},
        {"the package name alone", {u"Tavrel.VeyraControl"}},
        {"an empty entry", {u""}},
    };
    const auto package = StageProbe();
    for (const auto& list : lists) {
        // The previous round's host must go before this round's list can take effect. The server
        // of that round has already ended with its scope.
        Tavrel::Veyra::RpcServer::DestoryRpcServer();
        RegisterHost(list.allowed);
        sink_->clear();
        veyra::test::IdentificationServer server(
            [](void* context) { return RpcSecurityCallback(nullptr, context); });
        EXPECT_EQ(PackagedCall(package), RPC_S_ACCESS_DENIED) << list.what;
        // The warning names the caller as it was identified, not the entry it failed to match.
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Security - Checking Security Failed ,"
                                                       "Tavrel.VeyraControl_n1e5az4kkwpja"})
            << list.what;
    }
}

// A desktop caller is compared by its file name without the last extension. For example,
// "Tavrel.VeyraControl_n1e5az4kkwpja.exe" becomes the control family and is admitted, while the
// same program copied to "Renamed.exe" becomes "Renamed" and is refused.
TEST_F(RpcSecurityCallbackTest, DesktopCallersAreAdmittedByTheirExecutablesName)
{
    RegisterHost({kControlFamily, kGuidFamily});
    veyra::test::IdentificationServer server(
        [](void* context) { return RpcSecurityCallback(nullptr, context); });
    const struct {
        const char* what;
        std::filesystem::path program;
        std::string file;
        int status;
        // Null means that no warning is expected. That holds for admitted callers and also for the
        // one without a version resource: its name is on the list, but identification yields no
        // record, so there is no name to report.
        const char* refusedName;
    } callers[] = {
        {"named after an entry", veyra::test::CallerProbe(), kGuidFamilyText, RPC_S_OK, nullptr},
        {"named after a dotted entry, with an extension", veyra::test::CallerProbe(),
         "Tavrel.VeyraControl_n1e5az4kkwpja.exe", RPC_S_OK, nullptr},
        {"a renamed copy", veyra::test::CallerProbe(), "Renamed.exe", RPC_S_ACCESS_DENIED,
         "Renamed"},
        {"without a version resource", veyra::test::PlainCallerProbe(),
         std::string(kGuidFamilyText) + ".exe", RPC_S_ACCESS_DENIED, nullptr},
    };
    for (const auto& caller : callers) {
        sink_->clear();
        EXPECT_EQ(DesktopCall(caller.program, caller.file), caller.status) << caller.what;
        const std::vector<std::string> expected =
            caller.refusedName == nullptr
                ? std::vector<std::string>{}
                : std::vector<std::string>{std::string("Security - Checking Security Failed ,") +
                                           caller.refusedName};
        EXPECT_EQ(Warnings(), expected) << caller.what;
    }
}

TEST_F(RpcSecurityCallbackTest, TheOrderOfTheEntriesChangesNothing)
{
    std::vector<std::u16string> allowed{u"Tavrel.First_n1e5az4kkwpja", kControlFamily,
                                        u"Tavrel.Last_n1e5az4kkwpja"};
    // next_permutation stops after the last order in sequence, so starting from the sorted one is
    // what makes the loop visit all 3! = 6 orders.
    std::sort(allowed.begin(), allowed.end());
    const auto package = StageProbe();
    const auto admitted = veyra::test::InstallTool(prefix_.Path(), veyra::test::CallerProbe(),
                                                   "Tavrel.Last_n1e5az4kkwpja.exe");
    // Its name is "Tavrel", the beginning of every entry, so it would be admitted if a prefix were
    // enough.
    const auto refused =
        veyra::test::InstallTool(prefix_.Path(), veyra::test::CallerProbe(), "Tavrel.exe");
    do {
        Tavrel::Veyra::RpcServer::DestoryRpcServer();
        RegisterHost(allowed);
        veyra::test::IdentificationServer server(
            [](void* context) { return RpcSecurityCallback(nullptr, context); });
        EXPECT_EQ(PackagedCall(package), RPC_S_OK);
        EXPECT_EQ(veyra::test::CallStatus(admitted), RPC_S_OK);
        EXPECT_EQ(veyra::test::CallStatus(refused), RPC_S_ACCESS_DENIED);
    } while (std::next_permutation(allowed.begin(), allowed.end()));
}

TEST_F(RpcSecurityCallbackTest, ACallerThatEndedBeforeItIsIdentifiedIsRefused)
{
    // The caller's own name is on the list, so a refusal can come from nothing but its early end.
    RegisterHost({u"Short"});
    veyra::test::IdentificationServer server([](void* context) {
        // The caller goes away while its call waits for admission.
        RPC_CALL_ATTRIBUTES_V3_W attributes{};
        // The version and the flags are inputs: they tell the runtime which layout the structure
        // has and which field to fill.
        attributes.Version = RPC_CALL_ATTRIBUTES_VERSION;
        attributes.Flags = RPC_QUERY_CLIENT_PID;
        // A null binding stands for the call that this thread is serving.
        RpcServerInqCallAttributesW(nullptr, &attributes);
        // The field has a handle's type but holds a process number, so it is converted through an
        // integer of pointer size.
        const auto pid = static_cast<pid_t>(reinterpret_cast<ULONG_PTR>(attributes.ClientPID));
        kill(pid, SIGKILL);
        // The signal is delivered asynchronously. Without this wait the callback could still find
        // the process alive.
        veyra::test::WaitUntil([pid] { return veyra::test::HasProcessEnded(pid); },
                               std::chrono::seconds(10));
        return RpcSecurityCallback(nullptr, context);
    });
    // Removes the messages of the host's registration, since the whole log is compared below.
    sink_->clear();
    testing::internal::CaptureStdout();
    // A killed caller has no clean exit, so CallStatus gives -1 whatever the server answered.
    EXPECT_EQ(DesktopCall(veyra::test::CallerProbe(), "Short.exe"), -1);
    // The killed caller does not wait for the answer; the log does.
    EXPECT_TRUE(veyra::test::WaitUntil(
        [&] { return sink_->contains("Current User has no privileges for Rpc Security check"); },
        std::chrono::seconds(10)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // This is the whole log. Identification writes a line of its own as it starts, so its absence
    // shows that the call was refused before that step.
    EXPECT_EQ(sink_->messages(),
              std::vector<std::string>{"Current User has no privileges for Rpc Security check"});
}

// A missing host and a host with an empty allow-list must look the same from outside: access
// denied, one line on the console and one warning.
TEST_F(RpcSecurityCallbackTest, AnEndpointWithoutAUsableHostIsRefused)
{
    const struct {
        const char* what;
        bool registerHost;
    } cases[] = {{"no host registered", false}, {"a host made without its data", true}};
    for (const auto& endpoint : cases) {
        Tavrel::Veyra::RpcServer::DestoryRpcServer();
        if (endpoint.registerHost) {
            // The empty list is what leaves the host without its data.
            RegisterHost({});
        }
        sink_->clear();
        veyra::test::IdentificationServer server(
            [](void* context) { return RpcSecurityCallback(nullptr, context); });
        testing::internal::CaptureStdout();
        EXPECT_EQ(DesktopCall(veyra::test::CallerProbe(), "Tavrel.exe"), RPC_S_ACCESS_DENIED)
            << endpoint.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Lookup server host failed\n")
            << endpoint.what;
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Lookup server host failed"})
            << endpoint.what;
    }
}

// The hook passes a null context in place of the real one, and identification answers that with an
// exception. The callback has to turn it into a refusal instead of letting it escape into the
// runtime. The caller "Tavrel" is on the list, so its name is not the reason.
TEST_F(RpcSecurityCallbackTest, IdentificationsErrorRefusesTheCall)
{
    RegisterHost({u"Tavrel"});
    veyra::test::IdentificationServer server(
        [](void*) { return RpcSecurityCallback(nullptr, nullptr); });
    EXPECT_EQ(DesktopCall(veyra::test::CallerProbe(), "Tavrel.exe"), RPC_S_ACCESS_DENIED);
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
    // Shows that identification had begun, so the refusal comes from its error and not from an
    // earlier check.
    EXPECT_TRUE(sink_->contains("In RpcSecurityHelper::SetupClientInformation"));
}

// Callers with even numbers are on the list and those with odd numbers are not. If calls shared
// any identity, a listed caller could be refused or an unlisted one admitted.
TEST_F(RpcSecurityCallbackTest, ConcurrentCallersAreEachJudgedByTheirOwnIdentity)
{
    constexpr int kCallers = 64;
    std::vector<std::u16string> allowed;
    std::vector<std::filesystem::path> programs;
    for (int i = 0; i < kCallers; ++i) {
        const std::string name = "Tavrel.Caller" + std::to_string(i) + "_n1e5az4kkwpja";
        if (i % 2 == 0) {
            allowed.push_back(veyra::platform::Utf8ToUtf16(name));
        }
        programs.push_back(
            veyra::test::InstallTool(prefix_.Path(), veyra::test::CallerProbe(), name + ".exe"));
    }
    RegisterHost(allowed);
    veyra::test::IdentificationServer server(
        [](void* context) { return RpcSecurityCallback(nullptr, context); });
    std::vector<std::unique_ptr<veyra::test::ChildProcess>> callers;
    // All processes are started before the first one is waited for, so that their calls overlap.
    for (const auto& program : programs) {
        callers.push_back(std::make_unique<veyra::test::ChildProcess>(
            program.string(),
            std::vector<std::string>{veyra::platform::Utf16ToUtf8(veyra::test::kProbeEndpoint)}));
    }
    for (int i = 0; i < kCallers; ++i) {
        ASSERT_TRUE(callers[i]->WaitForOutput("\n")) << i;
        // Status 5 is RPC_S_ACCESS_DENIED.
        EXPECT_EQ(callers[i]->Output(), i % 2 == 0 ? "status 0\n" : "status 5\n") << i;
        EXPECT_EQ(callers[i]->WaitForExit(), 0) << i;
    }
    // Half of the 64 callers are refused with one warning each, which makes 32.
    EXPECT_EQ(Warnings().size(), static_cast<std::size_t>(kCallers / 2));
}

TEST(IsProcessElevatedTest, AnswersForTheProcesssOwnUser)
{
    const std::shared_ptr<veyra::MemorySink> sink = std::make_shared<veyra::MemorySink>();
    ASSERT_TRUE(veyra::InstallLogger({sink}, veyra::Severity::Debug));
    const BOOL elevated = Tavrel::Veyra::RpcServer::IsProcessElevated();
    // The answer has to follow the effective user: elevated for the superuser, not elevated for
    // anyone else.
    EXPECT_EQ(elevated != 0, geteuid() == 0);
    EXPECT_EQ(sink->messages(),
              std::vector<std::string>{std::string("elevation.TokenIsElevated: ") +
                                       (geteuid() == 0 ? "1" : "0")});
    // Done before the fork, so the child does not log into a copy of the parent's sink.
    veyra::UninstallLogger();
    if (geteuid() != 0) {
        GTEST_SKIP() << "an ordinary user's process needs the superuser to make";
    }
    // An ordinary user's process: a child that gives up the superuser first.
    const pid_t child = fork();
    if (child == 0) {
        // The group is given up first, because after setuid the process would no longer have the
        // right to change it.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // The exit code carries the result: 2 if the rights could not be dropped, 1 if the child
        // still counts as elevated, 0 if all is well. _exit skips the exit handlers and buffered
        // output inherited from the parent.
        _exit(!dropped ? 2 : Tavrel::Veyra::RpcServer::IsProcessElevated() != 0 ? 1 : 0);
    }
    int status = -1;
    // Polling with WNOHANG limits the wait, so a child that hangs fails the test after 30 seconds
    // instead of blocking it.
    ASSERT_TRUE(veyra::test::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                       std::chrono::seconds(30)));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

class ImpersonatedElevationTest : public RpcTest {};

TEST_F(ImpersonatedElevationTest, AClientOfAnotherUserCannotReadTheServersToken)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "a client of another user needs the superuser to make";
    }
    // The other user must reach the endpoint's folder.
    std::filesystem::permissions(prefix_.Scratch(), std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_exec);
    const std::shared_ptr<veyra::MemorySink> sink = std::make_shared<veyra::MemorySink>();
    ASSERT_TRUE(veyra::InstallLogger({sink}, veyra::Severity::Debug));
    // These are static because the callback is a lambda without captures. The start value differs
    // from the 0 expected for the client, so a callback that never ran is noticed.
    static BOOL elevatedAsClient = -1;
    static BOOL elevatedAfter = -1;
    static std::u16string userAsClient;
    TestDescriptor everyone(true);
    ASSERT_EQ(probe::Serve(
                  veyra::test::kProbeEndpoint, 1234,
                  [](RPC_IF_HANDLE, void*) -> RPC_STATUS {
                      // From here until RpcRevertToSelf this thread acts as the caller, so the
                      // order of the calls decides whose rights are tested.
                      RpcImpersonateClient(nullptr);
                      WCHAR name[64] = {};
                      // The size is counted in characters, not bytes.
                      DWORD size = 64;
                      if (GetUserNameW(name, &size)) {
                          userAsClient = name;
                      }
                      // Under the client's identity the server's process token cannot be opened,
                      // and the function answers 0 even though the server runs as the superuser.
                      elevatedAsClient = Tavrel::Veyra::RpcServer::IsProcessElevated();
                      RpcRevertToSelf();
                      elevatedAfter = Tavrel::Veyra::RpcServer::IsProcessElevated();
                      return RPC_S_OK;
                  },
                  everyone.Get()),
              RPC_S_OK);
    // setpriv starts the probe under another user and group. Clearing the supplementary groups
    // keeps it from holding on to those of the superuser.
    veyra::test::ChildProcess caller(
        "/usr/bin/setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", veyra::test::CallerProbe().string(),
         veyra::platform::Utf16ToUtf8(veyra::test::kProbeEndpoint)});
    ASSERT_TRUE(caller.WaitForOutput("\n"));
    EXPECT_EQ(caller.Output(), "status 0\n");
    EXPECT_EQ(userAsClient, u"nobody");
    EXPECT_EQ(elevatedAsClient, 0);
    EXPECT_NE(elevatedAfter, 0);
    // One line for each of the two questions, in order: error 5, access denied, while
    // impersonating, then the real answer after the revert.
    EXPECT_EQ(sink->messages(), (std::vector<std::string>{"Failed to get Process Token : 5",
                                                          "elevation.TokenIsElevated: 1"}));
    // No IdentificationServer is used here, so the test takes the interface down itself, and does
    // so while the logger is still installed.
    RpcServerUnregisterIf(probe::ServerInterface(), nullptr, 1);
    veyra::UninstallLogger();
}

}  // namespace
