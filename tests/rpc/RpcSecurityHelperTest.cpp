// Client identification inside real calls from real processes: desktop
// programs in the prefix, packaged programs in their sandbox, and callers that
// cannot be identified.

#include "rpc/RpcSecurityHelper.h"

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/security/ClientIdentity.h"
#include "tests/rpc/IdentificationServer.h"
#include "tests/support/Packages.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Tavrel::Veyra::RpcServer::ClientInformation;
using Tavrel::Veyra::RpcServer::ClientKind;
using Tavrel::Veyra::RpcServer::RpcSecurityHelper;
using Tavrel::Veyra::RpcServer::UwpInformation;
using Tavrel::Veyra::RpcServer::Win32Information;

// The function name that every error record of identification must carry.
constexpr char kIdentifier[] =
    "Tavrel::Veyra::RpcServer::RpcSecurityHelper::SetupClientInformation";

// The newline at the end of the text adds no empty line: "a\nb\n" gives two entries.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

class RpcSecurityHelperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({sink_}, veyra::Severity::Debug)); }
    void TearDown() override { veyra::UninstallLogger(); }

    // Identification as the security callback runs it, for every call.
    veyra::test::SecurityHook Identify(bool endCallerFirst = false)
    {
        return [this, endCallerFirst](void* context) {
            if (endCallerFirst) {
                // A separate helper looks up the process number, so that the one under test starts
                // without any earlier state.
                RpcSecurityHelper probe;
                DWORD pid = 0;
                probe.GetPIDOfCaller(pid);
                kill(static_cast<pid_t>(pid), SIGKILL);
                // The process may outlive the signal for a moment, and identification must not
                // find it still running.
                veyra::test::WaitUntil(
                    [pid] { return veyra::test::HasProcessEnded(static_cast<pid_t>(pid)); },
                    std::chrono::seconds(10));
            }
            RpcSecurityHelper helper;
            helper.SetupClientInformation(context);
            const std::lock_guard lock(mutex_);
            client_ = helper.GetClientInformation();
            // Has to be asked on this thread, because impersonation belongs to the thread that
            // serves the call.
            revertedAfter_ = !veyra::platform::ThreadIdentity().impersonating;
            // Raised last and under the lock, so whoever sees the new count and then takes the
            // lock finds the finished result.
            ++identified_;
            return RPC_S_OK;
        };
    }

    // Runs one caller against the probe interface with the console captured.
    void Call(const std::function<void()>& caller)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        caller();
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
    }

    void CallFrom(const std::filesystem::path& program, bool endCallerFirst = false)
    {
        // The server lives for this one call. It is unregistered before the function returns, so
        // the hook does not run on into the next round.
        veyra::test::IdentificationServer server(Identify(endCallerFirst));
        ASSERT_EQ(server.Status(), RPC_S_OK);
        // Taken before the caller starts, so that the wait below cannot be satisfied by an earlier
        // identification.
        const int before = identified_;
        Call([&] {
            status_ = veyra::test::CallStatus(program);
            // A caller that was ended does not wait for its identification.
            veyra::test::WaitUntil([&] { return identified_ > before; }, std::chrono::seconds(10));
        });
    }

    // Gives the messages logged as errors, in order, and checks that each came from the
    // identification method.
    std::vector<std::string> ReportedLines() const
    {
        std::vector<std::string> reported;
        for (const veyra::LoggedRecord& record : sink_->records()) {
            if (record.severity == veyra::Severity::Error) {
                EXPECT_EQ(record.function, kIdentifier);
                reported.push_back(record.message);
            }
        }
        return reported;
    }

    // The identity the hook stored last. The hook runs on the runtime's
    // threads, and only the kernel orders it before what the test sees of the
    // caller (its reply, its exit), so the test reads it under the lock too.
    std::shared_ptr<ClientInformation> Identified()
    {
        const std::lock_guard lock(mutex_);
        return client_;
    }
    bool RevertedAfter()
    {
        const std::lock_guard lock(mutex_);
        return revertedAfter_;
    }
    void Remember(std::shared_ptr<ClientInformation> client)
    {
        const std::lock_guard lock(mutex_);
        client_ = std::move(client);
    }
    // Used between rounds, so that a failed identification cannot pass with the record of the
    // round before.
    void Forget() { Remember(nullptr); }

    std::shared_ptr<veyra::MemorySink> sink_ = std::make_shared<veyra::MemorySink>();
    veyra::test::TemporaryPrefix prefix_;
    std::mutex mutex_;
    std::shared_ptr<ClientInformation> client_;
    bool revertedAfter_ = false;
    // Atomic because CallFrom polls it without taking the mutex.
    std::atomic<int> identified_ = 0;
    int status_ = -1;
    std::string out_;
    std::string err_;
};

TEST_F(RpcSecurityHelperTest, ADesktopCallerIsNamedByItsExecutableAndProductVersion)
{
    CallFrom(
        veyra::test::InstallTool(prefix_.Path(), veyra::test::CallerProbe(), "Tavrel.Probe.exe"));
    EXPECT_EQ(status_, RPC_S_OK);
    const std::shared_ptr<ClientInformation> client = Identified();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->kind, ClientKind::Win32);
    // The kind was checked just above, which is what makes this downcast valid.
    const auto& desktop = static_cast<const Win32Information&>(*client);
    EXPECT_EQ(desktop.processName, u"Tavrel.Probe");
    EXPECT_EQ(desktop.name, desktop.processName);
    EXPECT_EQ(desktop.modulePath, u"C:\\Tools\\Tavrel.Probe.exe");
    // The product version (7.8), not the file version (1.2).
    EXPECT_EQ(desktop.majorVersion, 7);
    EXPECT_EQ(desktop.minorVersion, 8);
    EXPECT_TRUE(RevertedAfter());

    // The console line ends in a blank and "\r\n", while the logged one below has neither and has
    // two blanks after the dash. Both forms are pinned as they are.
    EXPECT_EQ(out_,
              "In RpcSecurityHelper::SetupClientInformation\n"
              "Security - SetupClientInformation - Win32 Path = C:\\Tools\\Tavrel.Probe.exe, "
              "Major Version = 7, Minor Version = 8 \r\n");
    // The failed package lookup is the normal course for a desktop program: it is how the helper
    // learns that the caller has no package. It is reported as an error all the same.
    const std::vector<std::string> reports{
        "Security - SetupClientInformation error - GetPackageId failed",
        "Security - SetupClientInformation - getting version of the client.",
    };
    EXPECT_EQ(Lines(err_), reports);
    std::vector<std::string> logged = reports;
    // The log holds one error record more than stderr: the result itself, which the console gets
    // on stdout.
    logged.push_back(
        "Security - SetupClientInformation -  Win32 Path = C:\\Tools\\Tavrel.Probe.exe, "
        "Major Version = 7, Minor Version = 8");
    EXPECT_EQ(ReportedLines(), logged);
    EXPECT_TRUE(sink_->contains("In RpcSecurityHelper::SetupClientInformation"));
}

// The cut is made at the last dot, whatever follows it. "archive.tar.gz" therefore keeps
// "archive.tar", and a family name without ".exe" shrinks to "Tavrel" because its own dot is taken
// for the start of an extension. Letter case is kept.
TEST_F(RpcSecurityHelperTest, TheProcessNameLosesOnlyItsLastExtension)
{
    const struct {
        const char* file;
        const char16_t* name;
    } cases[] = {
        {"Tavrel.VeyraControl_n1e5az4kkwpja.exe", u"Tavrel.VeyraControl_n1e5az4kkwpja"},
        {"Tavrel.VeyraControl_n1e5az4kkwpja", u"Tavrel"},
        {"archive.tar.gz", u"archive.tar"},
        {"MiXeD.Exe", u"MiXeD"},
        {"NoExtension", u"NoExtension"},
    };
    for (const auto& program : cases) {
        Forget();
        CallFrom(
            veyra::test::InstallTool(prefix_.Path(), veyra::test::CallerProbe(), program.file));
        const std::shared_ptr<ClientInformation> client = Identified();
        ASSERT_NE(client, nullptr) << program.file;
        EXPECT_EQ(static_cast<const Win32Information&>(*client).processName, program.name)
            << program.file;
    }
}

TEST_F(RpcSecurityHelperTest, APackagedCallerIsNamedByItsPackage)
{
    veyra::test::PackageFields fields;
    // Four different numbers, so that a mix-up of the parts would show: 3 is the major version and
    // 4 the minor one.
    fields.version = "3.4.5.6";
    fields.command = "bin/caller-probe";
    const auto package =
        veyra::test::StagePackage(prefix_.Path(), fields, {veyra::test::CallerProbe()});
    // Set up by hand, since CallFrom starts a plain program and this caller has to run in its
    // package's sandbox.
    veyra::test::IdentificationServer server(Identify());
    ASSERT_EQ(server.Status(), RPC_S_OK);
    Call([&] {
        veyra::test::SandboxedProcess caller(package, prefix_.Path(), {"VeyraIdentificationProbe"});
        EXPECT_TRUE(caller.Launcher().WaitForOutput("status 0\n"));
        EXPECT_EQ(caller.Launcher().WaitForExit(), 0);
    });
    const std::shared_ptr<ClientInformation> client = Identified();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->kind, ClientKind::Uwp);
    const auto& packaged = static_cast<const UwpInformation&>(*client);
    EXPECT_EQ(packaged.packageFamilyName, u"Tavrel.VeyraControl_n1e5az4kkwpja");
    // For a packaged caller the common name is the family name, without version or architecture.
    // That is the name an allow-list entry has to equal.
    EXPECT_EQ(packaged.name, packaged.packageFamilyName);
    EXPECT_EQ(packaged.packageName, u"Tavrel.VeyraControl");
    EXPECT_EQ(packaged.publisherId, u"n1e5az4kkwpja");
    EXPECT_EQ(packaged.majorVersion, 3);
    EXPECT_EQ(packaged.minorVersion, 4);
    EXPECT_EQ(packaged.fullName, u"Tavrel.VeyraControl_3.4.5.6_x64__n1e5az4kkwpja");
    EXPECT_EQ(packaged.origin, PackageOrigin_DeveloperUnsigned);
    EXPECT_EQ(packaged.installPath,
              u"C:\\Program Files\\WindowsApps\\Tavrel.VeyraControl_3.4.5.6_x64__n1e5az4kkwpja");
    EXPECT_TRUE(RevertedAfter());
    EXPECT_EQ(out_,
              "In RpcSecurityHelper::SetupClientInformation\n"
              "Security - SetupClientInformation - UWP = Tavrel.VeyraControl_n1e5az4kkwpja, "
              "Publisher = n1e5az4kkwpja, Major Version = 3, Minor Version = 4  \r\n");
    // Every step succeeds for a complete package, so nothing is reported as an error.
    EXPECT_EQ(err_, "");
    EXPECT_TRUE(
        sink_->contains("Security - SetupClientInformation - UWP = "
                        "Tavrel.VeyraControl_n1e5az4kkwpja, Publisher = n1e5az4kkwpja, "
                        "Major Version = 3, Minor Version = 4"));
}

// The ways in which identification is made to fail. Each value selects a branch of the switch in
// the test below.
enum class Caller { PlainInPrefix, OutsidePrefix, EndsFirst, PackagedWithoutOrigin, NoCall };

// For desktop callers a failed step does not end identification. It adds its line and the next
// step is tried, so the earlier the trouble starts, the longer the list: 3 lines without a version
// resource, 6 without a Windows path, 7 for an ended process and 8 with no call at all.
TEST_F(RpcSecurityHelperTest, FailuresReportTheirSequence)
{
    const std::string error = "Security - SetupClientInformation error - ";
    // Lines with this prefix do not say "error", yet they are logged with the same severity, so
    // they belong to the expected sequence.
    const std::string note = "Security - SetupClientInformation - ";
    const struct {
        const char* what;
        Caller caller;
        // Expected twice, in the same order: on stderr and among the error records.
        std::vector<std::string> reports;
        // Whether a client record exists at the end. A desktop program without a readable version
        // gets none, while a package without a recorded origin still does.
        bool record;
    } cases[] = {
        {"a desktop program without a version resource",
         Caller::PlainInPrefix,
         {error + "GetPackageId failed", note + "getting version of the client.",
          note + "Not able to get version of the binary."},
         false},
        {"a program outside the prefix, which has no Windows path",
         Caller::OutsidePrefix,
         {error + "GetModuleFileNameEx failed",
          error + "OpenProcessToken yielded null or invalid handle",
          error + "Failed to impersonate client", error + "GetPackageId failed",
          note + "getting version of the client.", note + "Not able to get version of the binary."},
         false},
        {"a caller that ended before it was identified",
         Caller::EndsFirst,
         {error + "OpenProcess yielded null or invalid handle",
          error + "GetModuleFileNameEx failed",
          error + "OpenProcessToken yielded null or invalid handle",
          error + "Failed to impersonate client", error + "GetPackageId failed",
          note + "getting version of the client.", note + "Not able to get version of the binary."},
         false},
        {"a packaged caller whose origin is not recorded",
         Caller::PackagedWithoutOrigin,
         {error + "GetStagedPackageOrigin failed"},
         true},
        {"no call at all",
         Caller::NoCall,
         {error + "GetPIDOfCaller", error + "OpenProcess yielded null or invalid handle",
          error + "GetModuleFileNameEx failed",
          error + "OpenProcessToken yielded null or invalid handle",
          error + "Failed to impersonate client", error + "GetPackageId failed",
          note + "getting version of the client.", note + "Not able to get version of the binary."},
         false},
    };
    for (const auto& failure : cases) {
        // Log and record are both emptied, so each case is judged by its own output.
        sink_->clear();
        Forget();
        switch (failure.caller) {
            case Caller::PlainInPrefix:
                CallFrom(veyra::test::InstallTool(prefix_.Path(), veyra::test::PlainCallerProbe(),
                                                  "Plain.exe"));
                break;
            case Caller::OutsidePrefix:
                // The probe runs from where it was built, so its process can be opened but has no
                // path inside the prefix.
                CallFrom(veyra::test::CallerProbe());
                break;
            case Caller::EndsFirst:
                CallFrom(veyra::test::InstallTool(prefix_.Path(), veyra::test::CallerProbe(),
                                                  "Short.exe"),
                         true);
                break;
            case Caller::PackagedWithoutOrigin: {
                veyra::test::PackageFields fields;
                // An empty origin leaves the package without a recorded one, while everything else
                // about it stays valid.
                fields.origin.clear();
                fields.command = "bin/caller-probe";
                const auto package =
                    veyra::test::StagePackage(prefix_.Path(), fields, {veyra::test::CallerProbe()});
                veyra::test::IdentificationServer server(Identify());
                Call([&] {
                    veyra::test::SandboxedProcess caller(package, prefix_.Path(),
                                                         {"VeyraIdentificationProbe"});
                    caller.Launcher().WaitForExit();
                });
                const std::shared_ptr<ClientInformation> client = Identified();
                ASSERT_NE(client, nullptr);
                const auto& packaged = static_cast<const UwpInformation&>(*client);
                // The origin falls back to 0, and the install path is filled in all the same, so
                // this one failure does not cost the rest of the record.
                EXPECT_EQ(packaged.origin, 0);
                EXPECT_FALSE(packaged.installPath.empty());
                break;
            }
            case Caller::NoCall:
                // Runs on the test's own thread, where no call is being served, so the lookup of
                // the caller's process number already fails.
                Call([&] {
                    RpcSecurityHelper helper;
                    // Any address that is not null will do. It gets past the check for a null
                    // context and lets the later steps fail one by one.
                    int context = 0;
                    helper.SetupClientInformation(&context);
                    // No hook runs in this case, so the result is stored by hand for the common
                    // checks below.
                    Remember(helper.GetClientInformation());
                });
                break;
        }
        EXPECT_EQ(Lines(err_), failure.reports) << failure.what;
        EXPECT_EQ(ReportedLines(), failure.reports) << failure.what;
        EXPECT_EQ(Identified() != nullptr, failure.record) << failure.what;
    }
}

// A null context raises an exception, unlike the failures above, which are just reported. No
// server is needed, because the check comes before any question about the caller.
TEST_F(RpcSecurityHelperTest, ANullContextIsAnErrorForTheCaller)
{
    RpcSecurityHelper helper;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        helper.SetupClientInformation(nullptr);
        // Reached only if nothing was thrown, since the exception leaves the block on the line
        // before.
        ADD_FAILURE() << "no error raised";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), 5);
        EXPECT_EQ(error.code().category(), std::generic_category());
        // Compares the beginning alone, because system_error may add the category's own text for
        // the code.
        EXPECT_TRUE(std::string(error.what()).starts_with("Context can't be NULL."));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "In RpcSecurityHelper::SetupClientInformation\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(helper.GetClientInformation(), nullptr);
    // The entry line is written before the context is checked, and nothing follows it: no error
    // record, and no client information either.
    EXPECT_EQ(sink_->messages(),
              std::vector<std::string>{"In RpcSecurityHelper::SetupClientInformation"});
}

TEST(GetPackageInstallPathTest, AnswersOnlyForStagedPackages)
{
    veyra::test::TemporaryPrefix prefix;
    const auto package = veyra::test::StagePackage(prefix.Path(), {}, {});
    // The answer is a Windows path that ends in the package's full name, not the folder on the
    // host.
    EXPECT_EQ(Tavrel::Veyra::RpcServer::GetPackageInstallPath(package.FullName()),
              u"C:\\Program Files\\WindowsApps\\" + package.FullName());

    testing::internal::CaptureStderr();
    // An empty name and an unknown one both give an empty path. The difference is on stderr: the
    // empty name is passed over in silence, the unknown one is reported. Each call has its own
    // capture so that the two can be told apart.
    EXPECT_EQ(Tavrel::Veyra::RpcServer::GetPackageInstallPath(u""), u"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Tavrel::Veyra::RpcServer::GetPackageInstallPath(u"Tavrel.Missing_1.0.0.0_x64__"
                                                              u"n1e5az4kkwpja"),
              u"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Problem while finding out the size of the buffer.\n");
}

}  // namespace
