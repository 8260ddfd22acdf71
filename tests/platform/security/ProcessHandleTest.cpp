// Process handles on real processes: what they answer, and that a process
// that has ended is never answered for by another.

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/Handles.h"
#include "platform/security/Process.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using veyra::test::ChildProcess;

// Each test gets a prefix of its own, and the programs it starts are real files inside it, so that
// their host paths can be turned into Windows paths.
class ProcessHandleTest : public ::testing::Test {
protected:
    // A copy of sleep at C:\Tools\<name> of the test's prefix.
    std::filesystem::path InstallSleep(const std::string& name)
    {
        const std::filesystem::path folder = prefix_.Path() / "drive_c" / "Tools";
        std::filesystem::create_directories(folder);
        // The program is copied, not linked, because /proc/<pid>/exe would follow a link to the
        // file outside the prefix. Without an overwrite option copy_file throws if the target
        // exists, so a name can be installed once per prefix.
        std::filesystem::copy_file("/usr/bin/sleep", folder / name);
        return folder / name;
    }

    // Gives the executable's path as the call reports it, or an empty string when the call fails.
    // The size counts the terminator.
    static std::u16string ModulePath(HANDLE process, DWORD size = MAX_PATH_UNITS)
    {
        std::u16string path(size, u'\0');
        const DWORD length = K32GetModuleFileNameExW(process, nullptr, path.data(), size);
        // When the path is cut, the returned length equals the size and includes the terminator,
        // so one unit is dropped: a size of 6 leaves 5 characters. Otherwise the length already
        // excludes the terminator.
        path.resize(length == size ? size - 1 : length);
        return path;
    }

    static constexpr DWORD MAX_PATH_UNITS = 260;
    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(ProcessHandleTest, NamesTheExecutableByItsWindowsPath)
{
    // The argument makes sleep run for 30 seconds, which keeps the process alive while the handle
    // is queried.
    ChildProcess child(InstallSleep("sleeper.exe"), {"30"});
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.Pid());
    ASSERT_NE(process, nullptr);
    EXPECT_NE(process, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ModulePath(process), u"C:\\Tools\\sleeper.exe");

    // Cut to the buffer with its terminator, as the platform does.
    WCHAR shortBuffer[6];
    // Six units hold the five characters of "C:\To" and the terminator. The return value is the
    // full buffer size, so only the last error tells a cut path from a complete one.
    EXPECT_EQ(K32GetModuleFileNameExW(process, nullptr, shortBuffer, 6), 6u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(shortBuffer), u"C:\\To");
    EXPECT_TRUE(CloseHandle(process));
}

TEST_F(ProcessHandleTest, RefusesWhatHasNoTrueWindowsPath)
{
    // In both cases the process opens normally and only the path query fails; the two error codes
    // tell a path that cannot be mapped from one whose file has changed.
    struct {
        const char* what;
        std::filesystem::path program;
        bool replaceAfterStart;
        DWORD error;
    } cases[] = {
        {"a program outside the prefix", "/usr/bin/sleep", false, ERROR_PATH_NOT_FOUND},
        {"a path that now holds another file", InstallSleep("replaced.exe"), true,
         ERROR_FILE_NOT_FOUND},
    };
    for (const auto& program : cases) {
        ChildProcess child(program.program, {"30"});
        // A new child may not have started its program yet. Going on too early could query the
        // wrong executable, or replace the file before it is run. A link that cannot be read sets
        // the error code and yields an empty path, which counts as not ready.
        ASSERT_TRUE(veyra::test::WaitUntil(
            [&] {
                std::error_code error;
                return std::filesystem::read_symlink(
                           "/proc/" + std::to_string(child.Pid()) + "/exe", error) ==
                       program.program;
            },
            std::chrono::seconds(10)));
        // Renaming a copy over the program puts a different file at the same path, while the
        // process keeps running the old one. The contents are equal, so only the file's identity
        // can show the change.
        if (program.replaceAfterStart) {
            const auto copy = program.program.string() + ".new";
            std::filesystem::copy_file(program.program, copy);
            std::filesystem::rename(copy, program.program);
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.Pid());
        ASSERT_NE(process, nullptr) << program.what;
        WCHAR path[260];
        EXPECT_EQ(K32GetModuleFileNameExW(process, nullptr, path, 260), 0u) << program.what;
        EXPECT_EQ(GetLastError(), program.error) << program.what;
        CloseHandle(process);
    }
}

TEST_F(ProcessHandleTest, AnEndedProcessCannotBeOpenedNorQueried)
{
    // Held by pointer so that the child can be ended in the middle of the test while the handle
    // stays open.
    auto child =
        std::make_unique<ChildProcess>(InstallSleep("short.exe"), std::vector<std::string>{"30"});
    const pid_t pid = child->Pid();
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_NE(process, nullptr);
    child.reset();

    // The handle stays bound to the process it was opened on, which is gone,
    // whatever now holds its id.
    WCHAR path[260];
    EXPECT_EQ(K32GetModuleFileNameExW(process, nullptr, path, 260), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The handle still has to be closed, although the process behind it has ended.
    EXPECT_TRUE(CloseHandle(process));

    SetLastError(0);
    // Process id 0 cannot be opened. The last error is cleared first so that the code checked next
    // comes from this call.
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProcessHandleTest, QueriesNeedAQueryRight)
{
    ChildProcess child(InstallSleep("rights.exe"), {"30"});
    // Opening succeeds with SYNCHRONIZE alone; the missing right shows only when the path is asked
    // for.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, child.Pid());
    ASSERT_NE(process, nullptr);
    WCHAR path[260];
    EXPECT_EQ(K32GetModuleFileNameExW(process, nullptr, path, 260), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The wider query right must work as well as the limited one used in the other tests.
    HANDLE full = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, child.Pid());
    EXPECT_EQ(ModulePath(full), u"C:\\Tools\\rights.exe");
    // A module handle names a module of the other process, which is not known here.
    EXPECT_EQ(K32GetModuleFileNameExW(full, reinterpret_cast<HMODULE>(0x1000), path, 260), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(full);
    CloseHandle(process);
}

TEST_F(ProcessHandleTest, HandlesCloseOnceAndDuplicatesLiveOnTheirOwn)
{
    ChildProcess child(InstallSleep("twice.exe"), {"30"});
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.Pid());
    HANDLE copy = nullptr;
    // DUPLICATE_SAME_ACCESS takes the rights from the source handle, so the access argument of 0
    // is ignored.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, process);
    EXPECT_TRUE(CloseHandle(process));
    // The first close ended this handle value, yet the copy must go on answering.
    EXPECT_FALSE(CloseHandle(process));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ModulePath(copy), u"C:\\Tools\\twice.exe");

    HANDLE moved = nullptr;
    // DUPLICATE_CLOSE_SOURCE closes the source as part of the call, so closing it again below
    // fails. Without DUPLICATE_SAME_ACCESS the new handle has just the rights named here, and
    // ModulePath needs the query right among them.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(), &moved,
                                PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(CloseHandle(copy));
    EXPECT_EQ(ModulePath(moved), u"C:\\Tools\\twice.exe");

    // Handles belong to this process: another process cannot be a party.
    HANDLE elsewhere = nullptr;
    // The first argument names the process that owns the source handle. Here it is the child, not
    // the current process, so the call is refused even though the handle itself is valid.
    EXPECT_FALSE(DuplicateHandle(moved, moved, GetCurrentProcess(), &elsewhere, 0, FALSE,
                                 DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(moved));

    // The current process is named by a pseudo handle; closing it succeeds and changes nothing. A
    // null handle is refused.
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
    EXPECT_FALSE(CloseHandle(nullptr));
}

}  // namespace
