/*
 * Runs queued work on detached threads that are started on demand. Submit queues the work and
 * either leaves it to the present workers or starts another; Work is the loop each thread runs
 * until it has been idle long enough to retire. The queue and the counters are shared under
 * mutex_. The threads keep a bare pointer to the pool and are never joined, so the pool must
 * outlive them.
 */
#include "platform/rpc/CallPool.h"

#include <pthread.h>

#include <chrono>
#include <memory>
#include <new>

namespace veyra::platform::rpc {
namespace {

// Calls are short; a thousand threads of the default 8 MiB would reserve
// far more address space than they use.
constexpr std::size_t kThreadStack = 1024 * 1024;
constexpr auto kIdleEnd = std::chrono::seconds(5);

bool StartThread(CallPool* pool, void (*body)(CallPool*))
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attributes, kThreadStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    struct Start {
        CallPool* pool;
        void (*body)(CallPool*);
    };
    // On the heap because the new thread may read it after this function has returned. Once the
    // thread has started, it owns the block.
    auto* start = new (std::nothrow) Start{pool, body};
    pthread_t thread;
    const bool started = start != nullptr &&
                         pthread_create(
                             &thread, &attributes,
                             [](void* argument) -> void* {
                                 const std::unique_ptr<Start> start(static_cast<Start*>(argument));
                                 start->body(start->pool);
                                 return nullptr;
                             },
                             start) == 0;
    if (!started) {
        delete start;
    }
    pthread_attr_destroy(&attributes);
    return started;
}

}  // namespace

void CallPool::SetLimits(std::size_t minimum, std::size_t limit)
{
    const std::lock_guard lock(mutex_);
    minimum_ = minimum;
    // With a limit of 0, Submit would queue work and start no thread for it.
    limit_ = limit < 1 ? 1 : limit;
}

bool CallPool::Submit(std::function<void()> work)
{
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(work));
    // The queue already counts the new work. A worker that was notified but has not yet woken
    // still counts as idle, so the two numbers are compared: with 1 idle and 2 queued, another
    // thread is needed.
    if (idle_ >= queue_.size() || threads_ >= limit_) {
        available_.notify_one();
        return true;
    }
    // Counted before the lock is dropped, so that concurrent calls keep to the limit.
    ++threads_;
    lock.unlock();
    if (StartThread(this, [](CallPool* pool) { pool->Work(); })) {
        return true;
    }
    lock.lock();
    --threads_;
    if (threads_ == 0) {
        // Nothing would ever run it.
        queue_.pop_back();
        return false;
    }
    return true;
}

void CallPool::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            ++idle_;
            const bool woken =
                available_.wait_for(lock, kIdleEnd, [this] { return !queue_.empty(); });
            --idle_;
            // The wait gives false only if the queue is still empty with the lock held, so a
            // retiring worker leaves no work behind. At or below the minimum it waits again.
            if (!woken && threads_ > minimum_) {
                --threads_;
                return;
            }
            continue;
        }
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // Runs unlocked, so work may itself call Submit.
        work();
        // Released before the lock is taken again: the work's own state may
        // hold references that end other objects.
        work = nullptr;
        lock.lock();
    }
}

}  // namespace veyra::platform::rpc
