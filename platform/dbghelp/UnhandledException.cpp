#include "platform/dbghelp/DumpWorkspace.h"
#include "platform/dbghelp/Exception.h"
#include "platform/dbghelp/SignalException.h"
#include "platform/prefix/Prefix.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

// The entry point: an 8-byte no-op that one aligned store can replace whole
// (a thread is either before it or past it, never inside), then the body.
extern "C" __attribute__((visibility("hidden"))) LPTOP_LEVEL_EXCEPTION_FILTER
VeyraSetUnhandledExceptionFilterBody(LPTOP_LEVEL_EXCEPTION_FILTER filter);

asm(R"(
    .text
    .globl SetUnhandledExceptionFilter
    .type SetUnhandledExceptionFilter, @function
    .p2align 4
SetUnhandledExceptionFilter:
    .cfi_startproc
    .byte 0x0f, 0x1f, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00
    jmp VeyraSetUnhandledExceptionFilterBody
    .cfi_endproc
    .size SetUnhandledExceptionFilter, .-SetUnhandledExceptionFilter
)");

namespace veyra::platform {
namespace {

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Room for the filter and what it calls, the dump writer included.
constexpr std::size_t kAlternateStackSize = 256 * 1024;

// A filter that has not returned by then is taken to hang: the process ends.
constexpr unsigned kFilterTimeLimitSeconds = 120;
// How long a second faulting thread waits for the first one's filter.
constexpr long kWaitStepNanoseconds = 10'000'000;
constexpr long kWaitSteps = 100L * kFilterTimeLimitSeconds;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<long> g_handlingThread{0};

std::mutex g_installMutex;
bool g_handlersInstalled = false;  // guarded by g_installMutex
// What was in place before the first filter; written once before the handlers go in.
std::array<struct sigaction, kFatalSignals.size()> g_previousActions{};

long CurrentThread()
{
    return ::syscall(SYS_gettid);
}

std::size_t SignalSlot(int signal)
{
    for (std::size_t slot = 0; slot < kFatalSignals.size(); ++slot) {
        if (kFatalSignals[slot] == signal) {
            return slot;
        }
    }
    return 0;
}

void Unblock(int signal)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Lets the signal take its own action (ending the process, with a core dump
// where the system makes one). A fault the kernel raised comes back when the
// handler returns; a sent one is sent again.
void EndBySignal(int signal, const siginfo_t& info)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    Unblock(signal);
    if (info.si_code <= 0) {
        ::syscall(SYS_tgkill, ::getpid(), CurrentThread(), signal);
        ::_exit(128 + signal);
    }
}

// Hands the fault to what was installed before the first filter.
void HandOnToPrevious(int signal, siginfo_t* info, void* signalContext)
{
    const struct sigaction& previous = g_previousActions[SignalSlot(signal)];
    sigaction(signal, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, signalContext);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    EndBySignal(signal, *info);
}

void WaitForOtherFilter(int signal, const siginfo_t& info)
{
    const timespec step{0, kWaitStepNanoseconds};
    for (long waited = 0; waited < kWaitSteps; ++waited) {
        ::nanosleep(&step, nullptr);
    }
    EndBySignal(signal, info);
}

// The watchdog of a filter: SIGALRM's own action ends the process.
struct Watchdog {
    struct sigaction previousAction {};
    unsigned previousAlarm = 0;

    void Arm()
    {
        struct sigaction ending {};
        ending.sa_handler = SIG_DFL;
        sigemptyset(&ending.sa_mask);
        sigaction(SIGALRM, &ending, &previousAction);
        Unblock(SIGALRM);
        previousAlarm = ::alarm(kFilterTimeLimitSeconds);
    }
    void Disarm()
    {
        ::alarm(previousAlarm);
        sigaction(SIGALRM, &previousAction, nullptr);
    }
};

// The filter's files map below the prefix kept at installation: reading the
// environment here could meet a change that the fault interrupted.
LONG RunFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter, EXCEPTION_POINTERS& pointers)
{
    const ScopedKeptPrefixFolder keptPrefix;
    return filter(&pointers);
}

void OnFatalSignal(int signal, siginfo_t* info, void* signalContext)
{
    const long self = CurrentThread();
    long handling = 0;
    if (!g_handlingThread.compare_exchange_strong(handling, self)) {
        if (handling == self) {
            // The filter itself faulted: no second try, and no loop.
            EndBySignal(signal, *info);
            return;
        }
        WaitForOtherFilter(signal, *info);
        return;
    }
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    if (filter == nullptr) {
        g_handlingThread.store(0);
        HandOnToPrevious(signal, info, signalContext);
        return;
    }
    auto& interrupted = *static_cast<ucontext_t*>(signalContext);
    CONTEXT context;
    EXCEPTION_RECORD record;
    ContextFromSignal(interrupted, context);
    RecordFromSignal(signal, *info, interrupted, context, record);
    EXCEPTION_POINTERS pointers{&record, &context};

    Watchdog watchdog;
    watchdog.Arm();
    const LONG verdict = RunFilter(filter, pointers);
    if (verdict == EXCEPTION_EXECUTE_HANDLER) {
        ::_exit(static_cast<int>(record.ExceptionCode));
    }
    watchdog.Disarm();
    g_handlingThread.store(0);
    if (verdict == EXCEPTION_CONTINUE_EXECUTION) {
        ContextToSignal(context, interrupted);
        return;
    }
    HandOnToPrevious(signal, info, signalContext);
}

// The alternate stack of a thread, given back when the thread ends.
class AlternateStack {
public:
    AlternateStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
            current.ss_size >= kAlternateStackSize) {
            return;  // the thread has a large enough one already
        }
        void* memory = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) {
            return;
        }
        stack_t ours{};
        ours.ss_sp = memory;
        ours.ss_size = kAlternateStackSize;
        if (sigaltstack(&ours, &replaced_) != 0) {
            ::munmap(memory, kAlternateStackSize);
            return;
        }
        memory_ = memory;
    }
    ~AlternateStack()
    {
        if (memory_ == nullptr) {
            return;
        }
        sigaltstack(&replaced_, nullptr);
        ::munmap(memory_, kAlternateStackSize);
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    void* memory_ = nullptr;
    stack_t replaced_{};
};

void GiveThreadAlternateStack()
{
    static thread_local AlternateStack stack;
}

void InstallHandlers()
{
    const std::lock_guard lock(g_installMutex);
    if (g_handlersInstalled) {
        return;
    }
    struct sigaction handler {};
    handler.sa_sigaction = OnFatalSignal;
    // SA_NODEFER: a fault inside the filter reaches OnFatalSignal again,
    // which ends the process instead of leaving it to the blocked signal.
    handler.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&handler.sa_mask);
    for (std::size_t slot = 0; slot < kFatalSignals.size(); ++slot) {
        sigaction(kFatalSignals[slot], &handler, &g_previousActions[slot]);
    }
    g_handlersInstalled = true;
}

}  // namespace
}  // namespace veyra::platform

extern "C" LPTOP_LEVEL_EXCEPTION_FILTER VeyraSetUnhandledExceptionFilterBody(
    LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    using namespace veyra::platform;
    if (filter != nullptr) {
        GiveThreadAlternateStack();
        // A filter that writes a dump then finds its memory and the prefix ready.
        dump::ReserveWorkspace();
        KeepPrefixFolderForCrashes();
        InstallHandlers();
    }
    return g_filter.exchange(filter);
}
