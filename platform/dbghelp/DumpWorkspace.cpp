#include "platform/dbghelp/DumpWorkspace.h"

#include <sys/mman.h>

#include <new>

namespace veyra::platform::dump {
namespace {

// The reserved workspace and whether a dump is using it.
std::atomic<Workspace*> g_reserved{nullptr};
std::atomic<bool> g_reservedBusy{false};

Workspace* MapWorkspace()
{
    void* memory = ::mmap(nullptr, sizeof(Workspace), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<Workspace*>(memory);
}

void Empty(Workspace& workspace)
{
    // Fresh anonymous memory is zero, and so are the tables after use but for
    // their counts and the thread states, which the capture reads.
    for (std::size_t index = 0; index < workspace.threadCount; ++index) {
        workspace.threads[index].capture.store(CaptureState::Idle);
    }
    workspace.threadCount = 0;
    workspace.mappingCount = 0;
    workspace.moduleCount = 0;
    workspace.rangeCount = 0;
    workspace.pathPool[0] = '\0';
    workspace.pathPoolUsed = 1;
}

}  // namespace

void ReserveWorkspace()
{
    if (g_reserved.load() != nullptr) {
        return;
    }
    Workspace* mapped = MapWorkspace();
    if (mapped == nullptr) {
        return;
    }
    new (mapped) Workspace;
    Workspace* expected = nullptr;
    if (!g_reserved.compare_exchange_strong(expected, mapped)) {
        ::munmap(mapped, sizeof(Workspace));
    }
}

Workspace* AcquireWorkspace()
{
    Workspace* workspace = g_reserved.load();
    bool busy = false;
    if (workspace == nullptr || !g_reservedBusy.compare_exchange_strong(busy, true)) {
        workspace = MapWorkspace();
        if (workspace == nullptr) {
            return nullptr;
        }
        new (workspace) Workspace;
    }
    Empty(*workspace);
    return workspace;
}

void ReleaseWorkspace(Workspace* workspace)
{
    if (workspace == nullptr) {
        return;
    }
    if (workspace == g_reserved.load()) {
        g_reservedBusy.store(false);
        return;
    }
    ::munmap(workspace, sizeof(Workspace));
}

}  // namespace veyra::platform::dump
