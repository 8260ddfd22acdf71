// veyra-regsvr, run as a program the way setup runs it, on a prefix of its own.

#include "platform/registry/Registry.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/InstalledModules.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using veyra::test::ToolRun;

// The module's path as programs in the prefix see it. It serves as the argument of most runs and
// as the name that success messages must show, even when the module was given by a host path or
// found through another spelling.
constexpr const char* kModule = "C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll";
constexpr const char16_t* kInprocServer =
    u"CLSID\\{9F46D504-F8DF-42AB-B534-142B001BD6EE}\\InprocServer32";

// Tells only that the class's server key can be opened for reading. The value inside is not looked
// at, and an open that fails for another reason also counts as not registered.
bool Registered()
{
    veyra::test::Key key;
    return veyra::test::OpenKey(HKEY_CLASSES_ROOT, kInprocServer, key, KEY_READ) ==
           veyra::test::kSuccess;
}

// The transform's hardware inventory, on a thread of its own, prints its line
// when it connects, if the program is still running by then.
std::string WithoutInventoryLine(std::string out)
{
    // The newline belongs to the text removed, so no blank line stays behind and the exact
    // comparison of the output still holds. Output without this line comes back unchanged.
    const std::string line = "Connected to ROOT\\CIMV2 WMI namespace\n";
    if (const std::size_t at = out.find(line); at != std::string::npos) {
        out.erase(at, line.size());
    }
    return out;
}

// GoogleTest builds a new fixture object for each test, so every test starts from its own prefix
// with the modules installed and nothing registered. Within one test, the runs share that prefix
// and see what earlier runs left.
class RegSvrTool : public ::testing::Test {
protected:
    void SetUp() override { veyra::test::InstallModules(prefix_.Path()); }

    ToolRun Start(const char* program, const std::vector<std::string>& arguments)
    {
        return veyra::test::RunTool(program, arguments, prefix_.Scratch());
    }

    ToolRun RegSvr(const std::vector<std::string>& arguments)
    {
        return Start(VEYRA_REGSVR_TOOL, arguments);
    }

    veyra::test::TemporaryPrefix prefix_;
};

// Each step is a separate process, so the class can be created only if the registration was stored
// in the prefix and did not end with the tool that made it.
TEST_F(RegSvrTool, RegistersForAnotherProcessAndUnregistersAgain)
{
    const ToolRun registered = RegSvr({kModule});
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    EXPECT_EQ(registered.out, std::string("DllRegisterServer in ") + kModule + " succeeded.\n");
    EXPECT_TRUE(Registered());

    const ToolRun created = Start(CREATE_TRANSFORM_PROGRAM, {});
    EXPECT_EQ(created.exitCode, 0) << created.out << created.err;
    EXPECT_EQ(WithoutInventoryLine(created.out), "CoCreateInstance 0x00000000\nstreams 1 1\n");

    const ToolRun unregistered = RegSvr({"/u", kModule});
    ASSERT_EQ(unregistered.exitCode, 0) << unregistered.err;
    EXPECT_EQ(unregistered.out, std::string("DllUnregisterServer in ") + kModule + " succeeded.\n");
    EXPECT_FALSE(Registered());

    // 0x80040154 is REGDB_E_CLASSNOTREG. The helper program returns 1 right after printing the
    // failure, so there is no stream line, and no transform whose inventory line would have to be
    // removed.
    const ToolRun refused = Start(CREATE_TRANSFORM_PROGRAM, {});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "CoCreateInstance 0x80040154\n");
}

TEST_F(RegSvrTool, TakesAHostPathInsideThePrefix)
{
    // The same file as kModule, named by its place in the host's file system. The success message
    // below still carries the Windows path, so the tool has to translate the argument before it
    // reports.
    const std::string host = (veyra::test::InstallFolderIn(prefix_.Path()) / "Veyra.dll").string();
    const ToolRun run = RegSvr({host});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string("DllRegisterServer in ") + kModule + " succeeded.\n");
    EXPECT_TRUE(Registered());

    // The tool's own program file surely exists, since it is being run, so this refusal comes from
    // where the file lies and not from a missing file.
    const ToolRun outside = RegSvr({VEYRA_REGSVR_TOOL});
    EXPECT_EQ(outside.exitCode, 3);
    EXPECT_NE(outside.err.find("not a file inside the prefix"), std::string::npos) << outside.err;
}

// The cases run in order on one prefix, and each starts from what the one before left. The first
// registers, the second removes that through DllInstall alone, the third registers again, and the
// fourth needs that registration for its DllInstall to remove. Reordering the rows changes their
// results.
TEST_F(RegSvrTool, InstallAndItsFlags)
{
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
        bool registered;
    };
    const std::string in = std::string(" in ") + kModule + " succeeded.\n";
    // /n leaves out the register or unregister call, so only DllInstall is named in the message.
    // The third row also shows that flags may begin with a dash and be in upper case.
    const Case cases[] = {
        {{"/i", kModule}, 0, "DllRegisterServer and DllInstall" + in, true},
        {{"/n", "/u", "/i", kModule}, 0, "DllInstall" + in, false},
        {{"-I:anything", "-N", kModule}, 0, "DllInstall" + in, true},
        // The module's uninstall is its unregistration: the unregistration
        // that follows finds nothing left to remove.
        {{"/u", "/i:user", kModule},
         5,
         "the call to DllUnregisterServer failed with error code 0x8002801c",
         false},
    };
    for (const Case& c : cases) {
        const ToolRun run = RegSvr(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << run.err;
        // Success is reported on standard output and failure on standard error, so the exit code
        // selects the stream to search.
        EXPECT_NE((c.exitCode == 0 ? run.out : run.err).find(c.message), std::string::npos)
            << run.out << run.err;
        EXPECT_EQ(Registered(), c.registered) << c.message;
    }
}

TEST_F(RegSvrTool, SilentPrintsNothingAndStillTells)
{
    const ToolRun done = RegSvr({"/s", kModule});
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.out + done.err, "");
    EXPECT_TRUE(Registered());
    // Removes the registration made above, so that the next run has nothing to remove and fails.
    // Its own result does not matter here.
    RegSvr({"/s", "/u", kModule});
    const ToolRun failed = RegSvr({"/s", "/u", kModule});
    EXPECT_EQ(failed.exitCode, 5);
    EXPECT_EQ(failed.out + failed.err, "");
}

// The exit codes tell the stages apart: 1 for a command line that is not accepted, 3 for a module
// that does not load, 4 for a missing entry point and 5 for a call that fails. No row registers
// anything, so one check after the loop covers them all, and the /u row fails because the prefix
// is new.
TEST_F(RegSvrTool, FailuresTellTheirHResult)
{
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"/u", kModule}, 5, "the call to DllUnregisterServer failed with error code 0x8002801c"},
        {{"C:\\Program Files\\Tavrel\\Veyra\\Missing.dll"},
         3,
         "failed to load.\nLoadLibrary failed with error code 0x8007007e"},
        {{"C:\\Program Files\\Tavrel\\Veyra\\FaceDetect.dll"},
         4,
         "the entry-point DllRegisterServer was not found (error code 0x8007007f)"},
        {{"/x", kModule}, 1, "Unrecognized flag: /x"},
        {{"/n", kModule}, 1, "/n flag"},
        {{}, 1, "No module name given."},
        {{kModule, kModule}, 1, "Only one module"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RegSvr(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(Registered());
}

// Windows paths name files without regard to case, as on the platform.
TEST_F(RegSvrTool, FindsTheModuleWhateverTheCaseOfItsPath)
{
    const ToolRun run = RegSvr({"c:\\program files\\tavrel\\veyra\\veyra.dll"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Registered());
    const ToolRun created = Start(CREATE_TRANSFORM_PROGRAM, {});
    EXPECT_EQ(created.exitCode, 0) << created.out << created.err;
}

// 0x800700c1 wraps Win32 error 193, ERROR_BAD_EXE_FORMAT. The three lengths cut the file at
// different depths, the last at a fortieth of its size.
TEST_F(RegSvrTool, ModuleCutShortIsRefusedWithAMessage)
{
    const std::filesystem::path module = veyra::test::InstallFolderIn(prefix_.Path()) / "Veyra.dll";
    // Read before the loop, because each round overwrites the module. Every cut is then taken from
    // the whole file and not from the previous, shorter one.
    const std::string bytes = veyra::test::FileContent(module);
    for (const std::size_t length : {std::size_t{64}, std::size_t{1000}, bytes.size() / 40}) {
        // The stream is a temporary that closes at the end of this statement, so the shortened
        // file is fully written before the tool opens it.
        std::ofstream(module, std::ios::binary | std::ios::trunc) << bytes.substr(0, length);
        const ToolRun run = RegSvr({kModule});
        EXPECT_EQ(run.exitCode, 3) << length;
        EXPECT_NE(run.err.find("LoadLibrary failed with error code 0x800700c1.\nThe module, or a "
                               "library it needs beside it, is not a valid library for this "
                               "machine; it may be damaged."),
                  std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(Registered());
}

TEST_F(RegSvrTool, AnswersHelpAndVersion)
{
    for (const char* help : {"/?", "-h", "--help", "-?"}) {
        const ToolRun run = RegSvr({help});
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_NE(run.out.find("Usage: veyra-regsvr [/u] [/s] [/i[:CMDLINE]] [/n] MODULE"),
                  std::string::npos)
            << help << run.out;
        EXPECT_EQ(run.err, "") << help;
    }
    const ToolRun version = RegSvr({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "veyra-regsvr 1.0.0\n");
    EXPECT_FALSE(Registered());
}

// 0x800703f1 wraps Win32 error 1009, ERROR_BADDB. The last check reads the file back: the tool
// must report the damage and leave the bytes as they were, neither repairing nor replacing them.
TEST_F(RegSvrTool, DamagedRegistryIsNamedWithTheWayToStartAfresh)
{
    const std::filesystem::path database = prefix_.Path() / "registry.db";
    std::ofstream(database, std::ios::binary) << std::string(4096, 'Z');
    const ToolRun run = RegSvr({kModule});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_NE(run.err.find("the call to DllRegisterServer failed with error code 0x800703f1.\n"
                           "The registry of the prefix, " +
                           database.string() + ", is damaged and cannot be read. To start afresh"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(veyra::test::FileContent(database), std::string(4096, 'Z'));
}

}  // namespace
