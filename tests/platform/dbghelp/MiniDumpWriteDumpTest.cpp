/*
 * Writes dumps of the running test process and reads them back to compare them with what the
 * process knows of itself. The fixture's Write makes the dump at a fixed path in a temporary
 * prefix, and Read loads that file with MiniDumpReader. ParkedThreads supplies threads with known
 * ids, LoadedBuildId asks the dynamic linker for the expected build ids, and RecordingCallback
 * steers the writer and logs its questions. The last two tests call MiniDumpWriteDump directly,
 * because they need handles that Write does not make.
 */
#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/com/Thread.h"
#include "platform/dbghelp/MiniDump.h"
#include "platform/prefix/CreateFile.h"
#include "tests/platform/dbghelp/MiniDumpReader.h"
#include "tests/platform/prefix/TemporaryPrefix.h"

#include <elf.h>
#include <link.h>
#include <ucontext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using veyra::test::MiniDumpReader;
namespace md = veyra::platform::minidump;

// Writable data of the test program, to find in a dump or miss there.
volatile std::uint64_t g_dataMarker = 0x5eed5eed5eed5eedULL;

// Threads that wait, each on its own stack, until the test lets them go.
class ParkedThreads {
public:
    // Returns when every thread has stored its id, or after ten seconds if some have not; a test
    // that needs all of them checks the number of ids.
    explicit ParkedThreads(int count)
    {
        for (int index = 0; index < count; ++index) {
            threads_.emplace_back([this] {
                std::unique_lock lock(mutex_);
                ids_.push_back(GetCurrentThreadId());
                parked_.notify_all();
                // The wait gives the mutex up only once the thread is waiting. When the
                // constructor sees the last id under that mutex, all the threads are therefore
                // parked here. The timeout lets them end even if the release never comes.
                released_.wait_for(lock, std::chrono::seconds(30), [this] { return go_; });
            });
        }
        std::unique_lock lock(mutex_);
        parked_.wait_for(lock, std::chrono::seconds(10),
                         [this, count] { return ids_.size() == static_cast<std::size_t>(count); });
    }
    ~ParkedThreads()
    {
        {
            // Set under the mutex, so that no thread can test go_, find it false and then miss the
            // notification.
            const std::lock_guard lock(mutex_);
            go_ = true;
        }
        released_.notify_all();
        // The threads use the members of this object, so they must be finished before those are
        // destroyed.
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    std::vector<DWORD> Ids()
    {
        const std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    std::mutex mutex_;
    std::condition_variable parked_;
    std::condition_variable released_;
    std::vector<DWORD> ids_;
    bool go_ = false;
    std::vector<std::thread> threads_;
};

// Gives each test a prefix of its own with a C: drive, so dumps of different tests do not mix.
class MiniDumpWriteDumpTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(prefix_.Path() / "drive_c"); }

    // Creates the file anew each time, so a test may write several dumps one after the other, and
    // closes it before returning, so that Read sees it complete. The callback comes before the
    // user streams here, the other way round than in MiniDumpWriteDump.
    BOOL Write(MINIDUMP_TYPE type, MINIDUMP_EXCEPTION_INFORMATION* exception,
               MINIDUMP_CALLBACK_INFORMATION* callback = nullptr,
               MINIDUMP_USER_STREAM_INFORMATION* userStreams = nullptr)
    {
        const HANDLE file = CreateFileW(u"C:\\test.dmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                               type, exception, userStreams, callback);
        CloseHandle(file);
        return written;
    }

    // Loads the file afresh on each call; a reader made earlier keeps the contents of the earlier
    // dump.
    MiniDumpReader Read() const { return MiniDumpReader(prefix_.Path() / "drive_c" / "test.dmp"); }

    veyra::test::TemporaryPrefix prefix_;
};

// The build id the dynamic linker sees in the loaded image of a file.
std::string LoadedBuildId(const std::string& fileNameEnd)
{
    // Carries the wanted name in and the id out through the one data pointer that dl_iterate_phdr
    // hands to its callback.
    struct Search {
        std::string end;
        std::string id;
    } search{fileNameEnd, {}};
    // Visits the loaded objects until the callback returns something other than zero. The id stays
    // empty if no name matches or no build id is found.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& wanted = *static_cast<Search*>(data);
            const std::string name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
            if (!name.ends_with(wanted.end)) {
                return 0;
            }
            for (int index = 0; index < info->dlpi_phnum; ++index) {
                const ElfW(Phdr)& header = info->dlpi_phdr[index];
                if (header.p_type != PT_NOTE) {
                    continue;
                }
                // The segment's address in the file is relative, so the load address is added to
                // find the note in memory.
                const char* note = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
                const char* end = note + header.p_memsz;
                while (note + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* entry = reinterpret_cast<const ElfW(Nhdr)*>(note);
                    // Name and description are each padded to a multiple of four: a size of 5
                    // takes (5 + 3) & ~3 = 8 bytes. For the name "GNU" with its NUL, 4 bytes, the
                    // description starts 16 bytes into the note, after the 12-byte header.
                    const char* description = note + sizeof *entry + ((entry->n_namesz + 3) & ~3u);
                    if (entry->n_type == NT_GNU_BUILD_ID) {
                        wanted.id.assign(description, entry->n_descsz);
                        return 1;
                    }
                    // The next note begins after the padded description; without the rounding, the
                    // walk would lose its place after a note of uneven size.
                    note = description + ((entry->n_descsz + 3) & ~3u);
                }
            }
            return 0;
        },
        &search);
    return search.id;
}

// Compares the end of the path only, since the directory differs between machines. The result
// points into the caller's vector, which must outlive it, and is null when nothing matches.
const veyra::test::DumpModule* FindModule(const std::vector<veyra::test::DumpModule>& modules,
                                          const std::string& nameEnd)
{
    const auto found = std::find_if(modules.begin(), modules.end(), [&](const auto& module) {
        return module.name.ends_with(nameEnd);
    });
    return found == modules.end() ? nullptr : &*found;
}

TEST_F(MiniDumpWriteDumpTest, HoldsEveryThreadWithItsRegistersAndStack)
{
    ParkedThreads parked(3);
    ASSERT_EQ(Write(MiniDumpNormal, nullptr), TRUE);
    const MiniDumpReader dump = Read();
    ASSERT_TRUE(dump.Valid());
    // Compares the low 16 bits only; the high half of the field is left to the writer.
    EXPECT_EQ(dump.Header().Version & 0xFFFF, md::kVersion);
    // No exception was passed in, so the dump must have no such stream.
    EXPECT_FALSE(dump.Exception().has_value());

    const std::vector<DWORD> parkedIds = parked.Ids();
    ASSERT_EQ(parkedIds.size(), 3u);
    std::set<DWORD> expected(parkedIds.begin(), parkedIds.end());
    // The thread that writes the dump has to be listed as well as the parked ones.
    expected.insert(GetCurrentThreadId());
    std::set<DWORD> found;
    for (const md::Thread& thread : dump.Threads()) {
        found.insert(thread.ThreadId);
        const CONTEXT context = dump.Context(thread.ThreadContext);
        EXPECT_NE(context.Rip, 0u) << thread.ThreadId;
        // The stack starts just below the stack pointer and is in the dump.
        EXPECT_LE(thread.Stack.StartOfMemoryRange, context.Rsp) << thread.ThreadId;
        // With the check before it, this places the stack pointer inside the range. The next check
        // then reads 8 bytes there, so the range must also have its contents in the file.
        EXPECT_GT(thread.Stack.StartOfMemoryRange + thread.Stack.Memory.DataSize, context.Rsp);
        EXPECT_FALSE(dump.MemoryAt(context.Rsp, 8).empty()) << thread.ThreadId;
    }
    // Looks for the expected threads and does not compare the sets, because the process may have
    // other threads.
    for (const DWORD id : expected) {
        EXPECT_TRUE(found.count(id) != 0) << id;
    }
}

TEST_F(MiniDumpWriteDumpTest, NamesTheModulesByPathAndBuildId)
{
    ASSERT_EQ(Write(MiniDumpNormal, nullptr), TRUE);
    // Modules returns its own copies, so the list stays good after the temporary reader is gone.
    const std::vector<veyra::test::DumpModule> modules = Read().Modules();
    for (const char* name : {"/libveyra-platform.so", "/libc.so.6"}) {
        const veyra::test::DumpModule* module = FindModule(modules, name);
        ASSERT_NE(module, nullptr) << name;
        // Taken from the image in memory and not from the dump, so the two sides of the comparison
        // are independent.
        const std::string buildId = LoadedBuildId(name);
        ASSERT_FALSE(buildId.empty()) << name;
        // The record is the four characters "BpEL" followed by the raw bytes of the build id, with
        // nothing after them.
        EXPECT_EQ(module->codeView, std::string("BpEL") + buildId) << name;
        EXPECT_GT(module->record.SizeOfImage, 0u);
    }
}

TEST_F(MiniDumpWriteDumpTest, CarriesTheSystemAndTheLinuxStreams)
{
    ASSERT_EQ(Write(MiniDumpNormal, nullptr), TRUE);
    const MiniDumpReader dump = Read();
    const std::string system = dump.StreamBytes(md::SystemInfoStream);
    // Checked before the copy below, which reads exactly that many bytes.
    ASSERT_EQ(system.size(), sizeof(md::SystemInfo));
    md::SystemInfo info{};
    std::memcpy(&info, system.data(), sizeof info);
    EXPECT_EQ(info.ProcessorArchitecture, md::kProcessorArchitectureAmd64);
    EXPECT_EQ(info.PlatformId, md::kPlatformLinux);
    EXPECT_TRUE(dump.String(info.CSDVersionRva).starts_with("Linux "));
    EXPECT_NE(dump.StreamBytes(md::LinuxMapsStream).find("libveyra-platform.so"),
              std::string::npos);
    // The stream is the text of the process's status file, so the line with its own pid must be in
    // it.
    EXPECT_NE(
        dump.StreamBytes(md::LinuxProcStatusStream).find("Pid:\t" + std::to_string(::getpid())),
        std::string::npos);
    EXPECT_FALSE(dump.StreamBytes(md::LinuxAuxvStream).empty());
}

TEST_F(MiniDumpWriteDumpTest, ExceptionNamesItsThreadSignalAndContext)
{
    // Takes real registers, so that Rsp points into the live stack of this thread and Rip into its
    // code.
    ucontext_t here;
    ASSERT_EQ(getcontext(&here), 0);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    context.Rsp = static_cast<DWORD64>(here.uc_mcontext.gregs[REG_RSP]);
    context.Rip = static_cast<DWORD64>(here.uc_mcontext.gregs[REG_RIP]);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    record.NumberParameters = 1;
    // A value picked to be recognised again in the dump.
    record.ExceptionInformation[0] = 77;
    EXCEPTION_POINTERS pointers{&record, &context};
    // FALSE says that the pointers are addresses in the calling process itself.
    MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), &pointers, FALSE};

    ASSERT_EQ(Write(MiniDumpNormal, &exception), TRUE);
    const MiniDumpReader dump = Read();
    ASSERT_TRUE(dump.Exception().has_value());
    const md::ExceptionStreamRecord stream = *dump.Exception();
    EXPECT_EQ(stream.ThreadId, GetCurrentThreadId());
    // The record passed in has the Windows code for a division by zero; the dump's exception
    // stream has the Linux signal number in its place.
    EXPECT_EQ(stream.ExceptionRecord.ExceptionCode, static_cast<ULONG32>(SIGFPE));
    EXPECT_EQ(stream.ExceptionRecord.ExceptionAddress, context.Rip);
    EXPECT_EQ(stream.ExceptionRecord.NumberParameters, 1u);
    EXPECT_EQ(stream.ExceptionRecord.ExceptionInformation[0], 77u);
    EXPECT_EQ(dump.Context(stream.ThreadContext).Rip, context.Rip);
    // The faulting thread's entry has the exception's context.
    for (const md::Thread& thread : dump.Threads()) {
        if (thread.ThreadId == GetCurrentThreadId()) {
            // The thread is running while the dump is written, so its registers at that moment
            // would differ from the ones captured above.
            EXPECT_EQ(dump.Context(thread.ThreadContext).Rsp, context.Rsp);
        }
    }
}

// Both the orders for RecordingCallback and the record of what it was asked. The first group of
// values to set is what to leave out, and the defaults leave out nothing.
struct CallbackLog {
    std::vector<ULONG> types;
    // Zero matches no thread, as thread ids start above it.
    DWORD excludedThread = 0;
    std::uint64_t excludedModuleBase = 0;
    std::vector<std::string> modulePaths;
    // Borrowed from the test, which must keep the vector alive and unmoved during the write.
    std::vector<char>* extraMemory = nullptr;
    bool memoryGiven = false;
    bool dropDataSegments = false;
};

// Answers each question from the log that param points to. For the two include questions the
// return value is the choice itself: FALSE leaves the thread or module out.
BOOL RecordingCallback(void* param, PMINIDUMP_CALLBACK_INPUT input,
                       PMINIDUMP_CALLBACK_OUTPUT output)
{
    auto& log = *static_cast<CallbackLog*>(param);
    log.types.push_back(input->CallbackType);
    EXPECT_EQ(input->ProcessId, GetCurrentProcessId());
    switch (input->CallbackType) {
        case IncludeThreadCallback:
            return input->IncludeThread.ThreadId != log.excludedThread;
        case IncludeModuleCallback:
            return input->IncludeModule.BaseOfImage != log.excludedModuleBase;
        case ThreadCallback:
            // Clears this one flag and keeps the rest, so the thread stays in the list but without
            // its stack memory.
            output->ThreadWriteFlags &= ~static_cast<ULONG>(ThreadWriteStack);
            return TRUE;
        case ModuleCallback: {
            std::string path;
            for (const WCHAR* unit = input->Module.FullPath; *unit != 0; ++unit) {
                // Cuts each unit to one byte, which keeps ASCII paths intact; that is all the
                // search for a library name needs.
                path += static_cast<char>(*unit);
            }
            log.modulePaths.push_back(path);
            if (log.dropDataSegments) {
                output->ModuleWriteFlags &= ~static_cast<ULONG>(ModuleWriteDataSeg);
            }
            return TRUE;
        }
        case MemoryCallback:
            // Offers the extra range once and answers FALSE from then on, so that a writer that
            // asks until it is refused comes to an end.
            if (log.memoryGiven || log.extraMemory == nullptr) {
                return FALSE;
            }
            log.memoryGiven = true;
            output->MemoryBase = reinterpret_cast<std::uintptr_t>(log.extraMemory->data());
            output->MemorySize = static_cast<ULONG>(log.extraMemory->size());
            return TRUE;
        default:
            // A question of a kind not handled above fails the test and does not pass unnoticed.
            ADD_FAILURE() << "asked with type " << input->CallbackType;
            return FALSE;
    }
}

TEST_F(MiniDumpWriteDumpTest, CallbackChoosesThreadsModulesFlagsAndMemory)
{
    ParkedThreads parked(1);
    // Throws if the thread has not parked, so the test cannot go on with a made-up id.
    const DWORD excluded = parked.Ids().at(0);
    std::vector<char> extra(100, 'x');
    CallbackLog log;
    log.excludedThread = excluded;
    log.extraMemory = &extra;
    // The first write finds the modules; the second leaves one of them out.
    MINIDUMP_CALLBACK_INFORMATION callback{RecordingCallback, &log};
    ASSERT_EQ(Write(MiniDumpNormal, nullptr, &callback), TRUE);
    const std::vector<veyra::test::DumpModule> firstModules = Read().Modules();
    // Points into firstModules, which is kept for that reason until the base address has been
    // read.
    const veyra::test::DumpModule* libc = FindModule(firstModules, "/libc.so.6");
    ASSERT_NE(libc, nullptr);
    // Reset in place because the callback information holds the address of log. This also clears
    // memoryGiven, without which the second dump would not get the extra range.
    log = CallbackLog{};
    log.excludedThread = excluded;
    log.excludedModuleBase = libc->record.BaseOfImage;
    log.extraMemory = &extra;
    ASSERT_EQ(Write(MiniDumpNormal, nullptr, &callback), TRUE);

    const MiniDumpReader dump = Read();
    for (const md::Thread& thread : dump.Threads()) {
        EXPECT_NE(thread.ThreadId, excluded);
        EXPECT_EQ(thread.Stack.Memory.DataSize, 0u);  // ThreadWriteStack was cleared
    }
    const std::vector<veyra::test::DumpModule> modules = dump.Modules();
    EXPECT_EQ(FindModule(modules, "/libc.so.6"), nullptr);
    EXPECT_NE(FindModule(modules, "/libveyra-platform.so"), nullptr);
    // Found by its address in this process, which shows that the range given by the callback was
    // stored under that address.
    EXPECT_EQ(dump.MemoryAt(reinterpret_cast<std::uintptr_t>(extra.data()), extra.size()),
              std::string(extra.begin(), extra.end()));
    EXPECT_TRUE(std::any_of(
        log.modulePaths.begin(), log.modulePaths.end(),
        [](const std::string& path) { return path.ends_with("/libveyra-platform.so"); }));
    // Inclusion first, then the flags of what is included, then memory.
    const auto firstThread = std::find(log.types.begin(), log.types.end(), ThreadCallback);
    const auto lastInclude = std::find(log.types.rbegin(), log.types.rend(), IncludeModuleCallback);
    ASSERT_NE(firstThread, log.types.end());
    // base() of the reverse iterator points one past the last module question, hence the + 1 on
    // the other side. With that question at index 5 and the first thread flags at 6, the test is 6
    // < 7 and holds; with the question at 7 it would be 8 < 7 and fail.
    EXPECT_LT(std::distance(log.types.begin(), lastInclude.base()),
              std::distance(log.types.begin(), firstThread) + 1);
    // Memory is asked for last, so nothing may follow that question in the log.
    EXPECT_EQ(log.types.back(), static_cast<ULONG>(MemoryCallback));
}

TEST_F(MiniDumpWriteDumpTest, DataSegmentsOnlyWhenAskedForAndKept)
{
    const auto marker = reinterpret_cast<std::uintptr_t>(&g_dataMarker);
    ASSERT_EQ(Write(MiniDumpNormal, nullptr), TRUE);
    // Read first without the flag: if the marker were in a normal dump too, the next step would
    // prove nothing.
    EXPECT_TRUE(Read().MemoryAt(marker, 8).empty());

    ASSERT_EQ(Write(MiniDumpWithDataSegs, nullptr), TRUE);
    const std::string kept = Read().MemoryAt(marker, 8);
    ASSERT_EQ(kept.size(), 8u);
    std::uint64_t value = 0;
    std::memcpy(&value, kept.data(), sizeof value);
    EXPECT_EQ(value, g_dataMarker);

    CallbackLog log;
    // Asks for the data segments by type but takes them back module by module in the callback,
    // which has the last word.
    log.dropDataSegments = true;
    MINIDUMP_CALLBACK_INFORMATION callback{RecordingCallback, &log};
    ASSERT_EQ(Write(MiniDumpWithDataSegs, nullptr, &callback), TRUE);
    EXPECT_TRUE(Read().MemoryAt(marker, 8).empty());
}

TEST_F(MiniDumpWriteDumpTest, UserStreamsAreWrittenAsTheyAre)
{
    char text[] = "user data";
    // The type is the first one above 0xFFFF, the end of the range reserved for the system's own
    // streams. sizeof text is 10, the nine characters and the NUL.
    MINIDUMP_USER_STREAM stream{0x10000, sizeof text, text};
    MINIDUMP_USER_STREAM_INFORMATION streams{1, &stream};
    ASSERT_EQ(Write(MiniDumpNormal, nullptr, nullptr, &streams), TRUE);
    // Built with an explicit length so that the NUL is compared as well; a plain C string would
    // stop before it.
    EXPECT_EQ(Read().StreamBytes(0x10000), std::string(text, sizeof text));
}

TEST_F(MiniDumpWriteDumpTest, BadArgumentsAreRefusedWithAnHresult)
{
    const HANDLE file = CreateFileW(u"C:\\test.dmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE readOnly = CreateFileW(u"C:\\test.dmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    struct Case {
        const char* what;
        DWORD processId;
        HANDLE file;
        // A plain DWORD, so that a value outside the offered types can be listed and cast at the
        // call.
        DWORD type;
    } cases[] = {
        {"another process", GetCurrentProcessId() + 1, file, MiniDumpNormal},
        {"no file", GetCurrentProcessId(), nullptr, MiniDumpNormal},
        {"a file opened for reading", GetCurrentProcessId(), readOnly, MiniDumpNormal},
        {"a dump type not offered", GetCurrentProcessId(), file, 0x2 /* full memory */},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so that the error of the case before cannot stand in for this
        // one.
        SetLastError(0);
        EXPECT_EQ(MiniDumpWriteDump(GetCurrentProcess(), c.processId, c.file,
                                    static_cast<MINIDUMP_TYPE>(c.type), nullptr, nullptr, nullptr),
                  FALSE)
            << c.what;
        // The last error holds an HRESULT here and not a plain Win32 code, hence the cast before
        // the comparison.
        EXPECT_EQ(static_cast<HRESULT>(GetLastError()), E_INVALIDARG) << c.what;
    }
    CloseHandle(readOnly);
    CloseHandle(file);
    // The file is still empty, so each refusal came before the first byte was written.
    EXPECT_EQ(std::filesystem::file_size(prefix_.Path() / "drive_c" / "test.dmp"), 0u);
}

TEST_F(MiniDumpWriteDumpTest, FailedWriteIsReported)
{
    // Every write to /dev/full fails for lack of space, which gives a full disk without filling
    // one.
    std::filesystem::create_symlink("/dev/full", prefix_.Path() / "drive_c" / "full.dmp");
    const HANDLE file = CreateFileW(u"C:\\full.dmp", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                nullptr, nullptr, nullptr),
              FALSE);
    // The Win32 code wrapped as an HRESULT: ERROR_DISK_FULL is 112, or 0x70, so the value is
    // 0x80070070.
    EXPECT_EQ(GetLastError(), 0x80070000u | ERROR_DISK_FULL);
    CloseHandle(file);
}

}  // namespace
