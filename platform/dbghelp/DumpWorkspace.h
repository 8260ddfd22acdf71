#pragma once
// The memory a dump is put together in: fixed tables in one anonymous
// mapping, so that writing a dump from a signal handler allocates nothing
// from the heap.

#include "platform/dbghelp/Exception.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace veyra::platform::dump {

constexpr std::size_t kMaxThreads = 1024;
constexpr std::size_t kMaxMappings = 8192;
constexpr std::size_t kMaxModules = 1024;
constexpr std::size_t kMaxMemoryRanges = 4096;
constexpr std::size_t kPathPoolSize = 1024 * 1024;
constexpr std::size_t kMaxBuildIdSize = 64;

// What a thread answers to the capture signal.
enum class CaptureState : int { Idle, Requested, Capturing, Captured, Abandoned };

struct ThreadEntry {
    std::uint32_t id = 0;
    std::atomic<CaptureState> capture{CaptureState::Idle};
    bool hasContext = false;
    CONTEXT context;
    ULONG writeFlags = 0;
    bool included = true;
    std::uint32_t contextRva = 0;
    std::uint64_t stackStart = 0;
    std::uint64_t stackSize = 0;
    std::size_t stackRange = 0;  // its entry in the range table
};

struct Mapping {
    std::uintptr_t start;
    std::uintptr_t end;
    bool readable;
    bool writable;
    std::uint64_t offset;
    std::uint64_t inode;
    std::uint32_t pathOffset;  // into the path pool; 0 is the empty path
};

struct ModuleEntry {
    std::uintptr_t base;
    std::uintptr_t end;
    std::uint32_t pathOffset;
    std::size_t firstMapping;  // the module's mappings, in the mapping table
    std::size_t mappingCount;
    std::uint8_t buildId[kMaxBuildIdSize];
    std::size_t buildIdSize;
    ULONG writeFlags;
    bool included;
};

struct MemoryRange {
    std::uint64_t start;
    std::uint64_t size;
    std::uint32_t rva;
};

struct Workspace {
    ThreadEntry threads[kMaxThreads];
    std::size_t threadCount;
    Mapping mappings[kMaxMappings];
    std::size_t mappingCount;
    ModuleEntry modules[kMaxModules];
    std::size_t moduleCount;
    MemoryRange ranges[kMaxMemoryRanges];
    std::size_t rangeCount;
    char pathPool[kPathPoolSize];
    std::size_t pathPoolUsed;
    WCHAR widePath[4096];
};

// Maps the workspace that the next dump uses, unless one is mapped already.
// Called when a filter is installed, so that a dump from the filter finds it.
void ReserveWorkspace();

// A workspace that no other dump is using, emptied; null when none can be
// mapped. Give it back with ReleaseWorkspace.
Workspace* AcquireWorkspace();
void ReleaseWorkspace(Workspace* workspace);

}  // namespace veyra::platform::dump
