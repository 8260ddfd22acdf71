#include "tools/frameserver/StopRequest.h"

#include <signal.h>

#include <atomic>
#include <cstdio>

namespace veyra::frameserver {
namespace {

// Written by the handler, so lock-free.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free);

void RequestStop(int signal)
{
    requested.store(signal);
}

}  // namespace

void StopOnInterrupt()
{
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the next signal finds the default action again.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopRequested()
{
    return requested.load();
}

const char* SignalName(int signal)
{
    if (signal == SIGINT) {
        return "SIGINT";
    }
    if (signal == SIGTERM) {
        return "SIGTERM";
    }
    static thread_local char name[24];
    std::snprintf(name, sizeof name, "signal %d", signal);
    return name;
}

}  // namespace veyra::frameserver
