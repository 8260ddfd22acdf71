#include "platform/dbghelp/ThreadCapture.h"

#include "platform/dbghelp/SignalException.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace veyra::platform::dump {
namespace {

// How long the dump waits for the other threads to answer, and how long a
// captured thread waits to be let go before it goes on by itself.
constexpr long kStepNanoseconds = 1'000'000;
constexpr long kAnswerSteps = 1000;
constexpr long kHoldSteps = 120'000;

std::atomic<Workspace*> g_capturing{nullptr};
std::atomic<bool> g_released{true};
std::atomic<bool> g_handlerInstalled{false};
// Capture handlers running now; the table they use stays until none is left.
std::atomic<int> g_activeHandlers{0};

int CaptureSignal()
{
    return SIGRTMIN + 5;
}

long CurrentThread()
{
    return ::syscall(SYS_gettid);
}

void Pause()
{
    const timespec step{0, kStepNanoseconds};
    ::nanosleep(&step, nullptr);
}

void RecordContext(void* signalContext)
{
    Workspace* workspace = g_capturing.load();
    if (workspace == nullptr) {
        return;  // late: that dump has ended
    }
    const auto self = static_cast<std::uint32_t>(CurrentThread());
    for (std::size_t index = 0; index < workspace->threadCount; ++index) {
        ThreadEntry& thread = workspace->threads[index];
        if (thread.id != self) {
            continue;
        }
        CaptureState requested = CaptureState::Requested;
        if (!thread.capture.compare_exchange_strong(requested, CaptureState::Capturing)) {
            return;
        }
        ContextFromSignal(*static_cast<ucontext_t*>(signalContext), thread.context);
        thread.hasContext = true;
        thread.capture.store(CaptureState::Captured);
        for (long step = 0; step < kHoldSteps && !g_released.load(); ++step) {
            Pause();
        }
        return;
    }
}

void OnCaptureSignal(int, siginfo_t*, void* signalContext)
{
    g_activeHandlers.fetch_add(1);
    RecordContext(signalContext);
    g_activeHandlers.fetch_sub(1);
}

void InstallCaptureHandler()
{
    if (g_handlerInstalled.exchange(true)) {
        return;
    }
    // It stays installed: a thread that had the signal blocked may still take
    // it later, and then it must find a handler that ignores it.
    struct sigaction handler {};
    handler.sa_sigaction = OnCaptureSignal;
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    sigaction(CaptureSignal(), &handler, nullptr);
}

// The ids in /proc/self/task, read with the raw directory call (opendir allocates).
void ListThreads(Workspace& workspace, std::uint32_t self)
{
    workspace.threads[0].id = self;
    workspace.threadCount = 1;
    const int folder = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(8) char entries[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            std::uint32_t id = 0;
            const char* digit = entry->d_name;
            for (; *digit >= '0' && *digit <= '9'; ++digit) {
                id = id * 10 + static_cast<std::uint32_t>(*digit - '0');
            }
            if (*digit != '\0' || id == 0 || id == self || workspace.threadCount == kMaxThreads) {
                continue;
            }
            ThreadEntry& thread = workspace.threads[workspace.threadCount++];
            thread.id = id;
            thread.hasContext = false;
            thread.capture.store(CaptureState::Idle);
        }
    }
    ::close(folder);
}

}  // namespace

void CaptureThreads(Workspace& workspace)
{
    const auto self = static_cast<std::uint32_t>(CurrentThread());
    ListThreads(workspace, self);
    InstallCaptureHandler();
    Workspace* idle = nullptr;
    if (!g_capturing.compare_exchange_strong(idle, &workspace)) {
        return;  // another dump holds the threads: these go without contexts
    }
    g_released.store(false);
    const pid_t process = ::getpid();
    for (std::size_t index = 1; index < workspace.threadCount; ++index) {
        ThreadEntry& thread = workspace.threads[index];
        thread.capture.store(CaptureState::Requested);
        if (::syscall(SYS_tgkill, process, thread.id, CaptureSignal()) != 0) {
            thread.capture.store(CaptureState::Abandoned);  // it has ended
        }
    }
    for (long step = 0; step < kAnswerSteps; ++step) {
        bool waiting = false;
        for (std::size_t index = 1; index < workspace.threadCount; ++index) {
            const CaptureState state = workspace.threads[index].capture.load();
            waiting =
                waiting || state == CaptureState::Requested || state == CaptureState::Capturing;
        }
        if (!waiting) {
            break;
        }
        Pause();
    }
    for (std::size_t index = 1; index < workspace.threadCount; ++index) {
        CaptureState requested = CaptureState::Requested;
        workspace.threads[index].capture.compare_exchange_strong(requested,
                                                                 CaptureState::Abandoned);
    }
}

void ReleaseThreads(Workspace& workspace)
{
    Workspace* expected = &workspace;
    if (g_capturing.load() != expected) {
        return;
    }
    g_released.store(true);
    g_capturing.store(nullptr);
    // A handler that found the table before it went finishes with it first.
    for (long step = 0; step < kAnswerSteps && g_activeHandlers.load() != 0; ++step) {
        Pause();
    }
}

}  // namespace veyra::platform::dump
