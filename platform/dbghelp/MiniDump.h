#pragma once
// MiniDumpWriteDump: a dump of the current process in the public minidump
// format, which debuggers open (lldb --core). Modules are the ELF files the
// process has mapped, named by their host paths and identified by their build
// ids; the dump also carries the kernel's memory map, process status and
// auxiliary vector of the process, as debuggers on this system expect.

#include "platform/dbghelp/Exception.h"
#include "platform/resources/VersionInfo.h"

enum MINIDUMP_TYPE : DWORD {
    MiniDumpNormal = 0x00000000,
    // Also the writable data of every module the callback keeps it for.
    MiniDumpWithDataSegs = 0x00000001,
};

enum MINIDUMP_CALLBACK_TYPE : ULONG {
    ModuleCallback = 0,
    ThreadCallback = 1,
    ThreadExCallback = 2,
    IncludeThreadCallback = 3,
    IncludeModuleCallback = 4,
    MemoryCallback = 5,
    CancelCallback = 6,
    WriteKernelMinidumpCallback = 7,
    KernelMinidumpStatusCallback = 8,
    RemoveMemoryCallback = 9,
    IncludeVmRegionCallback = 10,
    IoStartCallback = 11,
    IoWriteAllCallback = 12,
    IoFinishCallback = 13,
    ReadMemoryFailureCallback = 14,
    SecondaryFlagsCallback = 15,
};

enum MODULE_WRITE_FLAGS : ULONG {
    ModuleWriteModule = 0x0001,
    ModuleWriteDataSeg = 0x0002,
    ModuleWriteMiscRecord = 0x0004,
    ModuleWriteCvRecord = 0x0008,
    ModuleReferencedByMemory = 0x0010,
    ModuleWriteTlsData = 0x0020,
    ModuleWriteCodeSegs = 0x0040,
};

enum THREAD_WRITE_FLAGS : ULONG {
    ThreadWriteThread = 0x0001,
    ThreadWriteStack = 0x0002,
    ThreadWriteContext = 0x0004,
    ThreadWriteBackingStore = 0x0008,
    ThreadWriteInstructionWindow = 0x0010,
    ThreadWriteThreadData = 0x0020,
    ThreadWriteThreadInfo = 0x0040,
};

struct MINIDUMP_THREAD_CALLBACK {
    ULONG ThreadId;
    HANDLE ThreadHandle;
    CONTEXT Context;
    ULONG SizeOfContext;
    ULONG64 StackBase;  // the highest address of the stack
    ULONG64 StackEnd;   // the lowest address written: the stack pointer
};

struct MINIDUMP_THREAD_EX_CALLBACK {
    ULONG ThreadId;
    HANDLE ThreadHandle;
    CONTEXT Context;
    ULONG SizeOfContext;
    ULONG64 StackBase;
    ULONG64 StackEnd;
    ULONG64 BackingStoreBase;
    ULONG64 BackingStoreEnd;
};

struct MINIDUMP_INCLUDE_THREAD_CALLBACK {
    ULONG ThreadId;
};

struct MINIDUMP_MODULE_CALLBACK {
    WCHAR* FullPath;
    ULONG64 BaseOfImage;
    ULONG SizeOfImage;
    ULONG CheckSum;
    ULONG TimeDateStamp;
    VS_FIXEDFILEINFO VersionInfo;
    void* CvRecord;
    ULONG SizeOfCvRecord;
    void* MiscRecord;
    ULONG SizeOfMiscRecord;
};

struct MINIDUMP_INCLUDE_MODULE_CALLBACK {
    ULONG64 BaseOfImage;
};

struct MINIDUMP_CALLBACK_INPUT {
    ULONG ProcessId;
    HANDLE ProcessHandle;
    ULONG CallbackType;
    union {
        HRESULT Status;
        MINIDUMP_THREAD_CALLBACK Thread;
        MINIDUMP_THREAD_EX_CALLBACK ThreadEx;
        MINIDUMP_MODULE_CALLBACK Module;
        MINIDUMP_INCLUDE_THREAD_CALLBACK IncludeThread;
        MINIDUMP_INCLUDE_MODULE_CALLBACK IncludeModule;
    };
};
using PMINIDUMP_CALLBACK_INPUT = MINIDUMP_CALLBACK_INPUT*;

struct MINIDUMP_CALLBACK_OUTPUT {
    union {
        ULONG ModuleWriteFlags;
        ULONG ThreadWriteFlags;
        ULONG SecondaryFlags;
        struct {
            ULONG64 MemoryBase;
            ULONG MemorySize;
        };
        struct {
            BOOL CheckCancel;
            BOOL Cancel;
        };
        HANDLE Handle;
        HRESULT Status;
    };
};
using PMINIDUMP_CALLBACK_OUTPUT = MINIDUMP_CALLBACK_OUTPUT*;

// Called for each thread and module, first whether to include it at all
// (FALSE leaves it out), then with the write flags it may clear (FALSE leaves
// it out as well); then for memory to add (MemoryBase and MemorySize, again
// until it answers FALSE). Every other type is not asked here.
using MINIDUMP_CALLBACK_ROUTINE = BOOL (*)(void* CallbackParam,
                                           PMINIDUMP_CALLBACK_INPUT CallbackInput,
                                           PMINIDUMP_CALLBACK_OUTPUT CallbackOutput);

struct MINIDUMP_CALLBACK_INFORMATION {
    MINIDUMP_CALLBACK_ROUTINE CallbackRoutine;
    void* CallbackParam;
};
using PMINIDUMP_CALLBACK_INFORMATION = MINIDUMP_CALLBACK_INFORMATION*;

struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    PEXCEPTION_POINTERS ExceptionPointers;
    // Whether the pointers are in the process dumped rather than the caller's:
    // the same process here.
    BOOL ClientPointers;
};
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;

struct MINIDUMP_USER_STREAM {
    ULONG32 Type;
    ULONG BufferSize;
    void* Buffer;
};

struct MINIDUMP_USER_STREAM_INFORMATION {
    ULONG UserStreamCount;
    MINIDUMP_USER_STREAM* UserStreamArray;
};
using PMINIDUMP_USER_STREAM_INFORMATION = MINIDUMP_USER_STREAM_INFORMATION*;

extern "C" {
// Writes the dump of the current process (hProcess GetCurrentProcess(),
// ProcessId its id) to the start of hFile, a file CreateFileW opened for
// writing. With exception information the dump names the exception and its
// thread, whose registers and stack come from the exception's context; as in
// every dump of a Linux process, its code there is the signal that the
// exception code stands for (SIGSEGV for an access violation), its flags,
// address and parameters are the record's own.
//
// Safe in a signal handler: it allocates nothing from the heap and takes no
// lock, and reads other threads' registers through a signal of its own
// (SIGRTMIN + 5) that they answer within a second or are written without.
//
// FALSE with an HRESULT as the last error: E_INVALIDARG for another process,
// a bad handle or an unsupported dump type; the file's write error as an
// HRESULT when writing fails (the file then holds what was written).
BOOL MiniDumpWriteDump(HANDLE hProcess, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE DumpType,
                       PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION CallbackParam);
}
