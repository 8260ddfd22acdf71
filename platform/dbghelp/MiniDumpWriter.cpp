#include "platform/com/HResult.h"
#include "platform/com/Handle.h"
#include "platform/com/LastError.h"
#include "platform/dbghelp/DumpFile.h"
#include "platform/dbghelp/DumpWorkspace.h"
#include "platform/dbghelp/MiniDump.h"
#include "platform/dbghelp/MiniDumpFormat.h"
#include "platform/dbghelp/ModuleScan.h"
#include "platform/dbghelp/SignalException.h"
#include "platform/dbghelp/SystemStreams.h"
#include "platform/dbghelp/ThreadCapture.h"

#include <fcntl.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace veyra::platform::dump {
namespace {

using minidump::Directory;

// The x86-64 ABI lets a function use 128 bytes below its stack pointer.
constexpr std::uintptr_t kRedZone = 128;
// How far above a stack pointer that lies in no mapping (a thread that ran out
// of stack) its stack may start.
constexpr std::uintptr_t kStackSearchReach = 64 * 1024;
constexpr ULONG kDefaultThreadFlags = ThreadWriteThread | ThreadWriteStack | ThreadWriteContext;
constexpr ULONG kDefaultModuleFlags =
    ModuleWriteModule | ModuleWriteMiscRecord | ModuleWriteCvRecord;
constexpr std::size_t kMaxStreams = 16;

class DumpWriter {
public:
    DumpWriter(Workspace& workspace, int descriptor, HANDLE process, MINIDUMP_TYPE type,
               const MINIDUMP_EXCEPTION_INFORMATION* exception,
               const MINIDUMP_USER_STREAM_INFORMATION* userStreams,
               const MINIDUMP_CALLBACK_INFORMATION* callback)
        : workspace_(workspace),
          file_(descriptor),
          process_(process),
          type_(type),
          exception_(exception != nullptr && exception->ExceptionPointers != nullptr ? exception
                                                                                     : nullptr),
          userStreams_(userStreams),
          callback_(callback != nullptr && callback->CallbackRoutine != nullptr ? callback
                                                                                : nullptr)
    {
    }

    DWORD Write()
    {
        CaptureThreads(workspace_);
        TakeOwnContexts();
        ScanMappings(workspace_);
        AskWhatToInclude();
        FindStacks();
        AskThreadFlags();
        AskModuleFlags();
        CollectMemory();

        const std::size_t streams = CountStreams();
        file_.AppendZeros(sizeof(minidump::Header) + streams * sizeof(Directory));
        WriteContexts();
        WriteMemory();
        ReleaseThreads(workspace_);
        Add(WriteThreadList());
        Add(WriteModuleList());
        Add(WriteMemoryList());
        if (exception_ != nullptr) {
            Add(WriteException());
        }
        Add(WriteSystemInfo(file_));
        Add(WriteMiscInfo(file_));
        Add(WriteProcessFile(file_, minidump::LinuxProcStatusStream, "/proc/self/status"));
        Add(WriteProcessFile(file_, minidump::LinuxMapsStream, "/proc/self/maps"));
        Add(WriteProcessFile(file_, minidump::LinuxAuxvStream, "/proc/self/auxv"));
        WriteUserStreams();
        WriteHeader();
        return file_.Error();
    }

private:
    void Add(const Directory& entry)
    {
        if (directoryCount_ < kMaxStreams) {
            directory_[directoryCount_++] = entry;
        }
    }

    std::size_t CountStreams() const
    {
        std::size_t streams = 8 + (exception_ != nullptr ? 1 : 0);
        if (userStreams_ != nullptr && userStreams_->UserStreamArray != nullptr) {
            streams += userStreams_->UserStreamCount;
        }
        return std::min(streams, kMaxStreams);
    }

    bool Ask(MINIDUMP_CALLBACK_INPUT& input, MINIDUMP_CALLBACK_OUTPUT& output)
    {
        input.ProcessId = static_cast<ULONG>(::getpid());
        input.ProcessHandle = process_;
        return callback_->CallbackRoutine(callback_->CallbackParam, &input, &output) != FALSE;
    }

    // The calling thread's registers, and those of the exception's thread.
    void TakeOwnContexts()
    {
        ThreadEntry& self = workspace_.threads[0];
        const bool selfFaulted = exception_ != nullptr && exception_->ThreadId == self.id &&
                                 exception_->ExceptionPointers->ContextRecord != nullptr;
        if (!selfFaulted) {
            ucontext_t own;
            if (getcontext(&own) == 0) {
                ContextFromSignal(own, self.context);
                self.hasContext = true;
            }
        }
        if (exception_ == nullptr || exception_->ExceptionPointers->ContextRecord == nullptr) {
            return;
        }
        for (std::size_t index = 0; index < workspace_.threadCount; ++index) {
            ThreadEntry& thread = workspace_.threads[index];
            if (thread.id == exception_->ThreadId) {
                thread.context = *exception_->ExceptionPointers->ContextRecord;
                thread.hasContext = true;
            }
        }
    }

    void AskWhatToInclude()
    {
        if (callback_ == nullptr) {
            return;
        }
        for (std::size_t index = 0; index < workspace_.threadCount; ++index) {
            MINIDUMP_CALLBACK_INPUT input{};
            MINIDUMP_CALLBACK_OUTPUT output{};
            input.CallbackType = IncludeThreadCallback;
            input.IncludeThread.ThreadId = workspace_.threads[index].id;
            workspace_.threads[index].included = Ask(input, output);
        }
        for (std::size_t index = 0; index < workspace_.moduleCount; ++index) {
            MINIDUMP_CALLBACK_INPUT input{};
            MINIDUMP_CALLBACK_OUTPUT output{};
            input.CallbackType = IncludeModuleCallback;
            input.IncludeModule.BaseOfImage = workspace_.modules[index].base;
            workspace_.modules[index].included = Ask(input, output);
        }
    }

    void FindStacks()
    {
        for (std::size_t index = 0; index < workspace_.threadCount; ++index) {
            ThreadEntry& thread = workspace_.threads[index];
            thread.stackStart = 0;
            thread.stackSize = 0;
            if (!thread.hasContext) {
                continue;
            }
            const std::uintptr_t low = thread.context.Rsp - kRedZone;
            const Mapping* stack = MappingAtOrAbove(workspace_, low, kStackSearchReach);
            if (stack == nullptr || !stack->readable) {
                continue;
            }
            thread.stackStart = std::max<std::uintptr_t>(low, stack->start);
            thread.stackSize = stack->end - thread.stackStart;
        }
    }

    void AskThreadFlags()
    {
        for (std::size_t index = 0; index < workspace_.threadCount; ++index) {
            ThreadEntry& thread = workspace_.threads[index];
            thread.writeFlags = kDefaultThreadFlags;
            if (!thread.included || callback_ == nullptr) {
                continue;
            }
            MINIDUMP_CALLBACK_INPUT input{};
            MINIDUMP_CALLBACK_OUTPUT output{};
            input.CallbackType = ThreadCallback;
            input.Thread.ThreadId = thread.id;
            input.Thread.Context = thread.context;
            input.Thread.SizeOfContext = sizeof(CONTEXT);
            input.Thread.StackBase = thread.stackStart + thread.stackSize;
            input.Thread.StackEnd = thread.stackStart;
            output.ThreadWriteFlags = kDefaultThreadFlags;
            thread.included = Ask(input, output) && (output.ThreadWriteFlags & ThreadWriteThread);
            thread.writeFlags = output.ThreadWriteFlags;
        }
    }

    void AskModuleFlags()
    {
        const ULONG defaults =
            kDefaultModuleFlags |
            ((type_ & MiniDumpWithDataSegs) != 0 ? ULONG{ModuleWriteDataSeg} : ULONG{0});
        for (std::size_t index = 0; index < workspace_.moduleCount; ++index) {
            ModuleEntry& module = workspace_.modules[index];
            module.writeFlags = defaults;
            if (!module.included || callback_ == nullptr) {
                continue;
            }
            Utf8ToUtf16(PathOf(workspace_, module.pathOffset), workspace_.widePath,
                        sizeof workspace_.widePath / sizeof(WCHAR));
            MINIDUMP_CALLBACK_INPUT input{};
            MINIDUMP_CALLBACK_OUTPUT output{};
            input.CallbackType = ModuleCallback;
            input.Module.FullPath = workspace_.widePath;
            input.Module.BaseOfImage = module.base;
            input.Module.SizeOfImage = static_cast<ULONG>(module.end - module.base);
            output.ModuleWriteFlags = defaults;
            module.included = Ask(input, output) && (output.ModuleWriteFlags & ModuleWriteModule);
            module.writeFlags = output.ModuleWriteFlags;
        }
    }

    void AddRange(std::uint64_t start, std::uint64_t size)
    {
        if (size != 0 && workspace_.rangeCount < kMaxMemoryRanges) {
            workspace_.ranges[workspace_.rangeCount++] = MemoryRange{start, size, 0};
        }
    }

    // The module's writable mappings and the zero-filled memory right after them.
    void AddDataSegments(const ModuleEntry& module)
    {
        const std::size_t end = module.firstMapping + module.mappingCount;
        for (std::size_t index = module.firstMapping; index < end; ++index) {
            const Mapping& mapping = workspace_.mappings[index];
            if (!mapping.writable || !mapping.readable) {
                continue;
            }
            AddRange(mapping.start, mapping.end - mapping.start);
            if (index + 1 == end && end < workspace_.mappingCount) {
                const Mapping& after = workspace_.mappings[end];
                if (after.start == mapping.end && after.inode == 0 && after.pathOffset == 0 &&
                    after.readable && after.writable) {
                    AddRange(after.start, after.end - after.start);
                }
            }
        }
    }

    bool IsReadable(std::uint64_t start, std::uint64_t size) const
    {
        std::uint64_t next = start;
        for (std::size_t index = 0; index < workspace_.mappingCount && next < start + size;
             ++index) {
            const Mapping& mapping = workspace_.mappings[index];
            if (mapping.end <= next) {
                continue;
            }
            if (mapping.start > next || !mapping.readable) {
                return false;
            }
            next = mapping.end;
        }
        return next >= start + size;
    }

    void CollectMemory()
    {
        for (std::size_t index = 0; index < workspace_.threadCount; ++index) {
            ThreadEntry& thread = workspace_.threads[index];
            if (thread.included && (thread.writeFlags & ThreadWriteStack) != 0) {
                thread.stackRange = workspace_.rangeCount;
                AddRange(thread.stackStart, thread.stackSize);
            } else {
                thread.stackSize = 0;
            }
        }
        for (std::size_t index = 0; index < workspace_.moduleCount; ++index) {
            const ModuleEntry& module = workspace_.modules[index];
            if (module.included && (module.writeFlags & ModuleWriteDataSeg) != 0) {
                AddDataSegments(module);
            }
        }
        if (callback_ == nullptr) {
            return;
        }
        while (workspace_.rangeCount < kMaxMemoryRanges) {
            MINIDUMP_CALLBACK_INPUT input{};
            MINIDUMP_CALLBACK_OUTPUT output{};
            input.CallbackType = MemoryCallback;
            if (!Ask(input, output) || output.MemorySize == 0) {
                break;
            }
            if (IsReadable(output.MemoryBase, output.MemorySize)) {
                AddRange(output.MemoryBase, output.MemorySize);
            }
        }
    }

    void WriteContexts()
    {
        for (std::size_t index = 0; index < workspace_.threadCount; ++index) {
            ThreadEntry& thread = workspace_.threads[index];
            thread.contextRva = 0;
            if (!thread.included) {
                continue;
            }
            if (!thread.hasContext) {
                std::memset(&thread.context, 0, sizeof thread.context);
                thread.context.ContextFlags = CONTEXT_AMD64;
            }
            file_.Align(16);
            thread.contextRva = file_.Position();
            file_.Append(&thread.context, sizeof thread.context);
        }
    }

    void WriteMemory()
    {
        for (std::size_t index = 0; index < workspace_.rangeCount; ++index) {
            MemoryRange& range = workspace_.ranges[index];
            file_.Align(16);
            range.rva = file_.Position();
            file_.AppendMemory(range.start, range.size);
        }
    }

    Directory WriteThreadList()
    {
        file_.Align(4);
        const minidump::RVA rva = file_.Position();
        ULONG32 count = 0;
        file_.Append(&count, sizeof count);
        for (std::size_t index = 0; index < workspace_.threadCount; ++index) {
            const ThreadEntry& thread = workspace_.threads[index];
            if (!thread.included) {
                continue;
            }
            minidump::Thread record{};
            record.ThreadId = thread.id;
            if (thread.stackSize != 0) {
                const MemoryRange& stack = workspace_.ranges[thread.stackRange];
                record.Stack = {stack.start, {static_cast<ULONG32>(stack.size), stack.rva}};
            }
            if ((thread.writeFlags & ThreadWriteContext) != 0) {
                record.ThreadContext = {sizeof(CONTEXT), thread.contextRva};
            }
            file_.Append(&record, sizeof record);
            ++count;
        }
        file_.WriteAt(rva, &count, sizeof count);
        return Directory{
            minidump::ThreadListStream,
            {static_cast<ULONG32>(sizeof count + count * sizeof(minidump::Thread)), rva}};
    }

    Directory WriteModuleList()
    {
        // Names and code-view records first, the list after them.
        for (std::size_t index = 0; index < workspace_.moduleCount; ++index) {
            ModuleEntry& module = workspace_.modules[index];
            if (!module.included) {
                continue;
            }
            moduleNameRva_[index] = WriteString(file_, PathOf(workspace_, module.pathOffset));
            moduleCvRva_[index] = 0;
            if ((module.writeFlags & ModuleWriteCvRecord) != 0 && module.buildIdSize != 0) {
                file_.Align(4);
                moduleCvRva_[index] = file_.Position();
                file_.Append(&minidump::kCodeViewElfBuildId, sizeof minidump::kCodeViewElfBuildId);
                file_.Append(module.buildId, module.buildIdSize);
            }
        }
        file_.Align(4);
        const minidump::RVA rva = file_.Position();
        ULONG32 count = 0;
        file_.Append(&count, sizeof count);
        for (std::size_t index = 0; index < workspace_.moduleCount; ++index) {
            const ModuleEntry& module = workspace_.modules[index];
            if (!module.included) {
                continue;
            }
            minidump::Module record{};
            record.BaseOfImage = module.base;
            record.SizeOfImage = static_cast<ULONG32>(module.end - module.base);
            record.ModuleNameRva = moduleNameRva_[index];
            if (moduleCvRva_[index] != 0) {
                record.CvRecord = {static_cast<ULONG32>(sizeof(ULONG32) + module.buildIdSize),
                                   moduleCvRva_[index]};
            }
            file_.Append(&record, sizeof record);
            ++count;
        }
        file_.WriteAt(rva, &count, sizeof count);
        return Directory{
            minidump::ModuleListStream,
            {static_cast<ULONG32>(sizeof count + count * sizeof(minidump::Module)), rva}};
    }

    Directory WriteMemoryList()
    {
        file_.Align(4);
        const minidump::RVA rva = file_.Position();
        const auto count = static_cast<ULONG32>(workspace_.rangeCount);
        file_.Append(&count, sizeof count);
        for (std::size_t index = 0; index < workspace_.rangeCount; ++index) {
            const MemoryRange& range = workspace_.ranges[index];
            const minidump::MemoryDescriptor descriptor{
                range.start, {static_cast<ULONG32>(range.size), range.rva}};
            file_.Append(&descriptor, sizeof descriptor);
        }
        return Directory{
            minidump::MemoryListStream,
            {static_cast<ULONG32>(sizeof count + count * sizeof(minidump::MemoryDescriptor)), rva}};
    }

    Directory WriteException()
    {
        const EXCEPTION_POINTERS& pointers = *exception_->ExceptionPointers;
        minidump::ExceptionStreamRecord stream{};
        stream.ThreadId = exception_->ThreadId;
        if (const EXCEPTION_RECORD* record = pointers.ExceptionRecord) {
            // A dump of a Linux process names the signal, as its debuggers read it.
            stream.ExceptionRecord.ExceptionCode =
                static_cast<ULONG32>(SignalOfException(record->ExceptionCode));
            stream.ExceptionRecord.ExceptionFlags = record->ExceptionFlags;
            stream.ExceptionRecord.ExceptionRecord =
                reinterpret_cast<std::uintptr_t>(record->ExceptionRecord);
            stream.ExceptionRecord.ExceptionAddress =
                reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
            stream.ExceptionRecord.NumberParameters =
                std::min(record->NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
            for (DWORD index = 0; index < stream.ExceptionRecord.NumberParameters; ++index) {
                stream.ExceptionRecord.ExceptionInformation[index] =
                    record->ExceptionInformation[index];
            }
        }
        if (pointers.ContextRecord != nullptr) {
            file_.Align(16);
            stream.ThreadContext = {sizeof(CONTEXT), file_.Position()};
            file_.Append(pointers.ContextRecord, sizeof(CONTEXT));
        }
        file_.Align(4);
        const Directory entry{minidump::ExceptionStream, {sizeof stream, file_.Position()}};
        file_.Append(&stream, sizeof stream);
        return entry;
    }

    void WriteUserStreams()
    {
        if (userStreams_ == nullptr || userStreams_->UserStreamArray == nullptr) {
            return;
        }
        for (ULONG index = 0; index < userStreams_->UserStreamCount; ++index) {
            const MINIDUMP_USER_STREAM& stream = userStreams_->UserStreamArray[index];
            file_.Align(4);
            Add(Directory{stream.Type, {stream.BufferSize, file_.Position()}});
            if (stream.Buffer != nullptr) {
                file_.Append(stream.Buffer, stream.BufferSize);
            }
        }
    }

    void WriteHeader()
    {
        const minidump::Header header{minidump::kSignature,
                                      minidump::kVersion,
                                      static_cast<ULONG32>(directoryCount_),
                                      sizeof(minidump::Header),
                                      0,
                                      static_cast<ULONG32>(::time(nullptr)),
                                      static_cast<ULONG64>(type_)};
        file_.WriteAt(0, &header, sizeof header);
        file_.WriteAt(sizeof header, directory_, directoryCount_ * sizeof(Directory));
    }

    Workspace& workspace_;
    DumpFile file_;
    HANDLE process_;
    MINIDUMP_TYPE type_;
    const MINIDUMP_EXCEPTION_INFORMATION* exception_;
    const MINIDUMP_USER_STREAM_INFORMATION* userStreams_;
    const MINIDUMP_CALLBACK_INFORMATION* callback_;
    Directory directory_[kMaxStreams] = {};
    std::size_t directoryCount_ = 0;
    minidump::RVA moduleNameRva_[kMaxModules] = {};
    minidump::RVA moduleCvRva_[kMaxModules] = {};
};

bool IsWritableFile(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

BOOL Fail(HRESULT result)
{
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
}

}  // namespace
}  // namespace veyra::platform::dump

extern "C" BOOL MiniDumpWriteDump(HANDLE hProcess, DWORD ProcessId, HANDLE hFile,
                                  MINIDUMP_TYPE DumpType,
                                  PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                                  PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
                                  PMINIDUMP_CALLBACK_INFORMATION CallbackParam)
{
    using namespace veyra::platform;
    using namespace veyra::platform::dump;
    const int descriptor = DescriptorOfHandle(hFile);
    if (hProcess != GetCurrentProcess() || ProcessId != static_cast<DWORD>(::getpid()) ||
        descriptor < 0 || !IsWritableFile(descriptor) ||
        (DumpType & ~static_cast<DWORD>(MiniDumpWithDataSegs)) != 0) {
        return Fail(E_INVALIDARG);
    }
    Workspace* workspace = AcquireWorkspace();
    if (workspace == nullptr) {
        return Fail(E_OUTOFMEMORY);
    }
    // Small enough for the alternate stack a filter runs on.
    static_assert(sizeof(DumpWriter) < 64 * 1024);
    DumpWriter writer(*workspace, descriptor, hProcess, DumpType, ExceptionParam, UserStreamParam,
                      CallbackParam);
    const DWORD error = writer.Write();
    ReleaseWorkspace(workspace);
    if (error != ERROR_SUCCESS) {
        return Fail(static_cast<HRESULT>(0x80070000u | (error & 0xFFFF)));
    }
    return TRUE;
}
