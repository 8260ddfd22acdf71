/*
 * Checks which modules' data sections go into a minidump, that the crash handler installs once,
 * and what the exception filter writes. The table tests call IsDataSectionNeeded and
 * MiniDumpCallback directly, while the fixture tests work in a temporary prefix and read finished
 * dumps back with MiniDumpReader. Both tests that call InitMinDump count on its not having run
 * earlier in the process, since it sets a global flag and changes what SetUnhandledExceptionFilter
 * answers.
 */
#include "diagnostics/MiniDump.h"
#include "diagnostics/WindowsFolder.h"
#include "platform/com/Thread.h"
#include "platform/prefix/CreateFile.h"
#include "tests/diagnostics/LogCapture.h"
#include "tests/diagnostics/LogFile.h"
#include "tests/platform/dbghelp/MiniDumpReader.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using veyra::test::MiniDumpReader;
using veyra::test::TempFile;

TEST(WindowsFolderTest, IsTheShellsWindowsFolder)
{
    EXPECT_EQ(GetWindowsFolder(), "C:\\Windows");
}

// The decision rests on the last path component without its extension, compared with regard to
// case. So a bare "ntdll" passes, a folder called ntdll.dll does not help the kernel32.dll inside
// it, and an empty or null path gives false.
TEST(IsDataSectionNeededTest, OnlyAModuleNamedNtdllInLowerCase)
{
    const struct {
        const char16_t* path;
        bool needed;
    } cases[] = {
        {u"C:\\Windows\\System32\\ntdll.dll", true},
        {u"D:\\any\\folder\\ntdll.dll", true},
        {u"/usr/lib/ntdll.dll", true},
        {u"ntdll", true},
        {u"C:\\Windows\\System32\\NTDLL.DLL", false},
        {u"C:\\Windows\\System32\\Ntdll.dll", false},
        {u"C:\\Windows\\System32\\ntdll2.dll", false},
        {u"C:\\ntdll.dll\\kernel32.dll", false},
        {u"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDataSectionNeeded(c.path), c.needed)
            << (c.path == nullptr ? "null" : std::string(c.path, c.path + 5));
    }
}

// Each row gives the flags before and after the call. Of the types listed, only ModuleCallback may
// change them, by clearing ModuleWriteDataSeg; where that bit is already absent, as in the fourth
// row, they stay as they were. A null path counts as a module other than ntdll.
TEST(MiniDumpCallbackTest, KeepsEverythingButDataSectionsOfModulesOtherThanNtdll)
{
    WCHAR ntdll[] = u"C:\\Windows\\System32\\ntdll.dll";
    WCHAR other[] = u"C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll";
    const ULONG all = ModuleWriteModule | ModuleWriteDataSeg | ModuleWriteCvRecord;
    const ULONG withoutData = ModuleWriteModule | ModuleWriteCvRecord;
    const struct {
        ULONG type;
        WCHAR* path;
        ULONG flagsIn;
        BOOL result;
        ULONG flagsOut;
    } cases[] = {
        {ModuleCallback, ntdll, all, TRUE, all},
        {ModuleCallback, other, all, TRUE, withoutData},
        {ModuleCallback, nullptr, all, TRUE, withoutData},
        {ModuleCallback, other, withoutData, TRUE, withoutData},
        {ThreadCallback, nullptr, 0x7, TRUE, 0x7},
        {ThreadExCallback, nullptr, 0x7, TRUE, 0x7},
        {IncludeThreadCallback, nullptr, 0x7, TRUE, 0x7},
        {IncludeModuleCallback, nullptr, 0x7, TRUE, 0x7},
        {MemoryCallback, nullptr, 0x7, FALSE, 0x7},
        {CancelCallback, nullptr, 0x7, FALSE, 0x7},
        {IoStartCallback, nullptr, 0x7, FALSE, 0x7},
        {ReadMemoryFailureCallback, nullptr, 0x7, FALSE, 0x7},
        {99, nullptr, 0x7, FALSE, 0x7},
    };
    for (const auto& c : cases) {
        MINIDUMP_CALLBACK_INPUT input{};
        input.CallbackType = c.type;
        // The per-type members of the input share a union, so a path has meaning only for
        // ModuleCallback.
        if (c.type == ModuleCallback) {
            input.Module.FullPath = c.path;
        }
        MINIDUMP_CALLBACK_OUTPUT output{};
        output.ModuleWriteFlags = c.flagsIn;
        EXPECT_EQ(MiniDumpCallback(nullptr, &input, &output), c.result) << c.type;
        EXPECT_EQ(output.ModuleWriteFlags, c.flagsOut) << c.type;
    }
    MINIDUMP_CALLBACK_INPUT input{};
    MINIDUMP_CALLBACK_OUTPUT output{};
    EXPECT_EQ(MiniDumpCallback(nullptr, nullptr, &output), FALSE);
    EXPECT_EQ(MiniDumpCallback(nullptr, &input, nullptr), FALSE);
}

// Gives each test a temporary prefix of its own with the Temp folder in place, because that is
// where the dumps are written.
class MiniDumpTest : public LogCapture {
protected:
    void SetUp() override { veyra::test::CreateTempFolder(prefix_); }

    veyra::test::TemporaryPrefix prefix_;
};

TEST_F(MiniDumpTest, SecondInitMinDumpDoesNothing)
{
    install();
    veyra::MiniDump::InitMinDump();
    EXPECT_EQ(MiniDumpInstalled.load(), 1);
    ASSERT_EQ(sink_->records().size(), 1u);
    EXPECT_EQ(sink_->records()[0].message, "InitMinDump");
    EXPECT_EQ(sink_->records()[0].function, "veyra::MiniDump::InitMinDump");
    // The flag is already 1, so this call must return without adding a second record.
    veyra::MiniDump::InitMinDump();
    EXPECT_EQ(sink_->records().size(), 1u);
}

LONG OtherFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

// Threads keep installing the handler's own filter while the entry is
// patched, so that what is installed never changes: each call must answer
// the old way (the handler's filter) or the new one (NULL), never crash.
TEST_F(MiniDumpTest, SetUnhandledExceptionFilterAnswersNullOnceInstalledEvenDuringThePatch)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER handler = veyra::MiniDump::MyUnhandledExceptionFilter;
    // Installed before the threads start, so that their very first calls find the handler as the
    // previous filter. Without this, whatever filter was in place before could be counted among
    // the other answers.
    SetUnhandledExceptionFilter(handler);
    std::atomic<bool> stop{false};
    std::atomic<long> oldAnswers{0};
    std::atomic<long> nullAnswers{0};
    std::atomic<long> otherAnswers{0};
    std::vector<std::thread> callers;
    for (int index = 0; index < 4; ++index) {
        callers.emplace_back([&] {
            while (!stop.load()) {
                const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(handler);
                (previous == handler   ? oldAnswers
                 : previous == nullptr ? nullAnswers
                                       : otherAnswers)
                    .fetch_add(1);
            }
        });
    }
    // Waiting for a thousand old answers makes sure that the patch lands while the callers are
    // busy in the entry.
    while (oldAnswers.load() < 1000) {
        std::this_thread::yield();
    }
    veyra::MiniDump::InitMinDump();
    // The baseline is read after InitMinDump returns, so the loop waits for a thousand further
    // null answers: from 40 it runs until 1040.
    const long nullsAtPatch = nullAnswers.load();
    while (nullAnswers.load() < nullsAtPatch + 1000) {
        std::this_thread::yield();
    }
    stop.store(true);
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(otherAnswers.load(), 0);
    // Two calls in a row show that the filter passed in is not remembered; otherwise the second
    // would return OtherFilter.
    EXPECT_EQ(SetUnhandledExceptionFilter(OtherFilter), nullptr);
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr);
}

TEST_F(MiniDumpTest, NullExceptionPointersStillWriteADumpWithoutException)
{
    EXPECT_EQ(veyra::MiniDump::MyUnhandledExceptionFilter(nullptr), EXCEPTION_EXECUTE_HANDLER);
    const MiniDumpReader dump(TempFile(prefix_, "Veyra-core.dmp"));
    ASSERT_TRUE(dump.Valid());
    EXPECT_FALSE(dump.Exception().has_value());
    EXPECT_FALSE(dump.Threads().empty());
}

TEST_F(MiniDumpTest, FilterWithoutATempFolderWritesNothingAndStillEndsTheProcess)
{
    std::filesystem::remove_all(TempFile(prefix_, ""));
    EXPECT_EQ(veyra::MiniDump::MyUnhandledExceptionFilter(nullptr), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_FALSE(std::filesystem::exists(TempFile(prefix_, "Veyra-core.dmp")));
}

// The callback keeps the data of a module named ntdll.dll and drops that of
// any other, this program's own included.
TEST_F(MiniDumpTest, DumpKeepsTheDataSectionsOfNtdllOnly)
{
    // Brings a module with the file name ntdll.dll into this process, with a variable whose
    // address can be looked up in the dump.
    void* probe = dlopen(NTDLL_PROBE_LIBRARY, RTLD_NOW);
    ASSERT_NE(probe, nullptr) << dlerror();
    const auto* probeData =
        static_cast<volatile unsigned long long*>(dlsym(probe, "veyraNtdllProbeData"));
    ASSERT_NE(probeData, nullptr);
    // The non-zero initial value places this variable in the program's initialised data section,
    // which the callback must leave out.
    static volatile unsigned long long ownData = 0x1234;

    const HANDLE file = CreateFileW(u"C:\\Windows\\Temp\\data.dmp", GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    MINIDUMP_CALLBACK_INFORMATION callback{MiniDumpCallback, nullptr};
    EXPECT_EQ(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                MiniDumpWithDataSegs, nullptr, nullptr, &callback),
              TRUE);
    // Closed before the reader opens the same file through its path in the prefix.
    CloseHandle(file);
    const MiniDumpReader dump(TempFile(prefix_, "data.dmp"));
    // The expected bytes are taken from live memory, so the comparison holds whatever the byte
    // order.
    EXPECT_EQ(
        dump.MemoryAt(reinterpret_cast<std::uintptr_t>(probeData), 8),
        std::string(reinterpret_cast<const char*>(const_cast<unsigned long long*>(probeData)), 8));
    // An empty result means that the dump holds no memory for that address.
    EXPECT_TRUE(dump.MemoryAt(reinterpret_cast<std::uintptr_t>(&ownData), 8).empty());
}

}  // namespace
