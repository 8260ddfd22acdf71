// The package identity of real processes: programs of a staged package run in
// the launcher's sandbox, and everything that must not pass for one.

#include "platform/appmodel/AppModel.h"
#include "platform/com/HResult.h"
#include "platform/security/Process.h"
#include "platform/security/Token.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/Packages.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using veyra::test::SandboxedProcess;

// Each test gets a prefix of its own with a package staged in it, whose program is sleep. Run with
// "30", it stays alive long enough to be queried and needs no input. The processes are locals of
// the tests, so they are gone before the members they were started from are destroyed.
class ProcessPackageTest : public ::testing::Test {
protected:
    ProcessPackageTest()
    {
        fields_.command = "bin/sleep";
        package_ = veyra::test::StagePackage(prefix_.Path(), fields_, {"/usr/bin/sleep"});
    }

    // GetPackageId of the process, empty for a process without one.
    LONG PackageIdOf(pid_t pid, std::vector<BYTE>& buffer)
    {
        // Asks in two steps: a call without a buffer to learn the size, then a call with a buffer
        // of exactly that size. A process that cannot be opened gives -1, which is none of the
        // codes the tests expect.
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (process == nullptr) {
            return -1;
        }
        UINT32 length = 0;
        LONG result = GetPackageId(process, &length, nullptr);
        // Only this result means that there is an identity to fetch. Any other, such as
        // APPMODEL_ERROR_NO_PACKAGE, goes back to the caller as it is and the buffer stays empty.
        if (result == ERROR_INSUFFICIENT_BUFFER) {
            buffer.assign(length, 0);
            result = GetPackageId(process, &length, buffer.data());
        }
        CloseHandle(process);
        return result;
    }

    // Puts the metadata file `file` where the launcher binds its own, with `how`.
    static std::function<void(std::vector<std::string>&)> MetadataFrom(std::string how,
                                                                       std::string file)
    {
        // Captured by value, because the function is called after MetadataFrom has returned.
        return [how, file](std::vector<std::string>& command) {
            // Relies on the option being in the command. The option and the word after it are
            // replaced; the word after those, the place inside the sandbox, stays, so the program
            // sees the other file at the same path.
            const auto data = std::find(command.begin(), command.end(), "--ro-bind-data");
            data[0] = how;
            data[1] = file;
        };
    }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = (prefix_.Scratch() / name).string();
        // The temporary stream is closed at the end of this statement, so the text is complete on
        // disk before the path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    veyra::test::TemporaryPrefix prefix_;
    veyra::test::PackageFields fields_;
    veyra::platform::appmodel::PackageIdentity package_;
};

TEST_F(ProcessPackageTest, AProgramOfThePackageInItsSandboxHasItsIdentity)
{
    SandboxedProcess program(package_, prefix_.Path(), {"30"});
    ASSERT_GT(program.Pid(), 0);

    std::vector<BYTE> buffer;
    ASSERT_EQ(PackageIdOf(program.Pid(), buffer), ERROR_SUCCESS);
    PACKAGE_ID id{};
    // Copies only the fixed part. The text pointers in the copy still point into the buffer, which
    // therefore has to outlive id.
    std::memcpy(&id, buffer.data(), sizeof id);
    EXPECT_EQ(std::u16string(id.name), u"Tavrel.VeyraControl");
    EXPECT_EQ(std::u16string(id.publisher), u"CN=Tavrel");
    EXPECT_EQ(std::u16string(id.publisherId), u"n1e5az4kkwpja");
    EXPECT_EQ(id.resourceId, nullptr);
    EXPECT_EQ(id.processorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(id.version.Parts.Major, 1);
    EXPECT_EQ(id.version.Parts.Minor, 0);
    // Every text lies inside the buffer that was asked for.
    const BYTE* end = buffer.data() + buffer.size();
    for (const PWSTR text : {id.name, id.publisher, id.publisherId}) {
        const auto* at = reinterpret_cast<const BYTE*>(text);
        // Strictly greater, because the structure itself occupies the start of the buffer and the
        // texts can only follow it.
        EXPECT_TRUE(at > buffer.data() && at < end);
        // The terminator must fit as well, at two bytes a unit: "CN=Tavrel" has 9 units and takes
        // (9 + 1) * 2 = 20 bytes.
        EXPECT_LE(at + (std::char_traits<char16_t>::length(text) + 1) * 2, end);
    }

    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, program.Pid());
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(process, TOKEN_QUERY, &token));
    UINT32 length = 0;
    // Here the length counts UTF-16 units including the terminator, 46 + 1 = 47 for this name.
    // That is why the expected text below ends in an explicit null. The two underscores in a row
    // enclose the empty resource id.
    ASSERT_EQ(GetPackageFullNameFromToken(token, &length, nullptr), ERROR_INSUFFICIENT_BUFFER);
    std::u16string fullName(length, u'\0');
    ASSERT_EQ(GetPackageFullNameFromToken(token, &length, fullName.data()), ERROR_SUCCESS);
    EXPECT_EQ(fullName, std::u16string(u"Tavrel.VeyraControl_1.0.0.0_x64__n1e5az4kkwpja") + u'\0');
    CloseHandle(token);
    CloseHandle(process);
}

TEST_F(ProcessPackageTest, AShortBufferIsToldTheSizeAndLeftAlone)
{
    SandboxedProcess program(package_, prefix_.Path(), {"30"});
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, program.Pid());
    UINT32 length = 0;
    ASSERT_EQ(GetPackageId(process, &length, nullptr), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(length, 0xAB);
    // One byte too few is the tightest case. The call must write the full size back into the
    // length and leave the bytes untouched, which the 0xAB pattern makes visible.
    UINT32 shorter = length - 1;
    EXPECT_EQ(GetPackageId(process, &shorter, buffer.data()), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(shorter, length);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](BYTE b) { return b == 0xAB; }));
    CloseHandle(process);
}

TEST_F(ProcessPackageTest, ADesktopProcessHasNone)
{
    // The same program as in the package, but started without the sandbox: what it runs is not
    // enough to have an identity.
    veyra::test::ChildProcess desktop("/usr/bin/sleep", {"30"});
    std::vector<BYTE> buffer;
    EXPECT_EQ(PackageIdOf(desktop.Pid(), buffer), APPMODEL_ERROR_NO_PACKAGE);

    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, desktop.Pid());
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(process, TOKEN_QUERY, &token));
    UINT32 length = 0;
    // The token must agree with the process handle. The missing package is reported even though no
    // buffer was passed, rather than a request for a larger one.
    EXPECT_EQ(GetPackageFullNameFromToken(token, &length, nullptr), APPMODEL_ERROR_NO_PACKAGE);
    CloseHandle(token);
    CloseHandle(process);
}

TEST_F(ProcessPackageTest, SandboxesThatDoNotProveThePackageGiveNone)
{
    // The text that the control at the end of this test shows to be accepted. The metadata cases
    // below each depart from it in the mount or in the contents.
    const std::string genuine = "[Application]\nname=Tavrel.VeyraControl\n\n[Instance]\napp-path=" +
                                package_.folder.string() + "\n";
    // Each edit changes the launcher's command before the start; `what` names the case in a
    // failure message.
    const struct {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
    } cases[] = {
        {"a program from outside the package",
         [](std::vector<std::string>& command) {
             // The word after "--" is the program to run, so the sandbox and its metadata stay
             // genuine and only the executable comes from elsewhere.
             const auto program = std::find(command.begin(), command.end(), "--") + 1;
             *program = "/usr/bin/sleep";
         }},
        {"metadata on a mount the process may write",
         MetadataFrom("--bind", WriteFile("writable-info", genuine))},
        {"another application's name for the package's folder",
         MetadataFrom("--ro-bind", WriteFile("other-name",
                                             "[Application]\nname=Tavrel.Other\n\n[Instance]\n"
                                             "app-path=" +
                                                 package_.folder.string() + "\n"))},
        {"a folder outside the package store",
         MetadataFrom("--ro-bind", WriteFile("outside",
                                             "[Application]\nname=Tavrel.VeyraControl\n\n"
                                             "[Instance]\napp-path=/usr\n"))},
        {"no folder at all",
         MetadataFrom("--ro-bind",
                      WriteFile("no-folder", "[Application]\nname=Tavrel.VeyraControl\n"))},
        {"metadata that is no key file", MetadataFrom("--ro-bind", WriteFile("garbage",
                                                                             "\x7f"
                                                                             "ELF garbage\n"))},
    };
    for (const auto& sandbox : cases) {
        SandboxedProcess program(package_, prefix_.Path(), {"30"}, sandbox.edit);
        // Without this check a sandbox that failed to start could not be told from one whose
        // identity was refused.
        ASSERT_GT(program.Pid(), 0) << sandbox.what;
        std::vector<BYTE> buffer;
        EXPECT_EQ(PackageIdOf(program.Pid(), buffer), APPMODEL_ERROR_NO_PACKAGE) << sandbox.what;
    }
    // The genuine metadata, bound read-only from a file, is enough.
    SandboxedProcess program(package_, prefix_.Path(), {"30"},
                             MetadataFrom("--ro-bind", WriteFile("genuine", genuine)));
    std::vector<BYTE> buffer;
    // The control for the table: it swaps the mount in the same way as the metadata cases, so
    // their refusals come from what each case changed and not from the swap itself.
    EXPECT_EQ(PackageIdOf(program.Pid(), buffer), ERROR_SUCCESS);
}

TEST_F(ProcessPackageTest, AnEndedProcessAnswersForNobody)
{
    // Held by pointer so that the test can end the program while its handle stays open. The
    // argument vector is spelled out because make_unique cannot deduce a type from a braced list.
    auto program = std::make_unique<SandboxedProcess>(package_, prefix_.Path(),
                                                      std::vector<std::string>{"30"});
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, program->Pid());
    ASSERT_NE(process, nullptr);
    // Copied now, since the wait below needs the id after the object is gone.
    const pid_t pid = program->Pid();
    program.reset();
    // The program ends with its launcher, a moment after it.
    ASSERT_TRUE(veyra::test::WaitUntil([pid] { return veyra::test::HasProcessEnded(pid); },
                                       std::chrono::seconds(10)));
    UINT32 length = 0;
    // A request for a larger buffer would mean that an identity was still found through the open
    // handle. Which error comes instead is left open.
    EXPECT_NE(GetPackageId(process, &length, nullptr), ERROR_INSUFFICIENT_BUFFER);
    CloseHandle(process);
}

}  // namespace
