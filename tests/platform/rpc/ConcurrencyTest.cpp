// Many calls at once: over one connection, over many, and at the interface's
// limit.

#include "tests/platform/rpc/RpcTestPrefix.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Client threads with small stacks, so that a thousand of them fit beside
// the server's own.
class SmallThreads {
public:
    // Moves the body to the heap, because the new thread may still need it after this call has
    // returned. The thread takes ownership and frees it when the body is done.
    void Start(std::function<void()> body)
    {
        auto* work = new std::function<void()>(std::move(body));
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // A thousand threads at 256 KiB reserve about 250 MiB of stack.
        pthread_attr_setstacksize(&attributes, 256 * 1024);
        pthread_t thread;
        // pthread_create takes a plain function pointer, so the lambda captures nothing and gets
        // its work through the argument.
        const int started = pthread_create(
            &thread, &attributes,
            [](void* argument) -> void* {
                std::unique_ptr<std::function<void()>> work(
                    static_cast<std::function<void()>*>(argument));
                (*work)();
                return nullptr;
            },
            work);
        // The running thread does not depend on the attributes, which may go at once.
        pthread_attr_destroy(&attributes);
        ASSERT_EQ(started, 0);
        // Reached only after a successful start, so that JoinAll never sees an invalid thread.
        threads_.push_back(thread);
    }
    void JoinAll()
    {
        for (const pthread_t thread : threads_) {
            pthread_join(thread, nullptr);
        }
        // Emptied, because the destructor calls this again and a thread may be joined only once.
        threads_.clear();
    }
    ~SmallThreads() { JoinAll(); }

private:
    std::vector<pthread_t> threads_;
};

class Concurrency : public RpcTest {};

TEST_F(Concurrency, ThreadsSharingOneConnectionEachGetTheirOwnReplies)
{
    ASSERT_EQ(probe::Serve(u"Shared"), RPC_S_OK);
    const Binding binding(u"Shared");
    constexpr int kThreads = 16;
    constexpr int kCalls = 200;
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // Thread and call number make each text unique, such as "3:17", so a reply that
                // went to the wrong one of the 3200 calls shows as a mismatch.
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                std::u16string echoed;
                // Digits and a colon are ASCII, so widening each char gives the right UTF-16 text.
                if (probe::Echo(binding.Get(), std::u16string(text.begin(), text.end()), echoed) !=
                    RPC_S_OK) {
                    ++failures;
                } else if (echoed != std::u16string(text.begin(), text.end())) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Concurrency, CallsRunAtOnceOnRuntimeThreads)
{
    ASSERT_EQ(probe::Serve(u"AtOnce"), RPC_S_OK);
    constexpr unsigned kCalls = 32;
    const Binding binding(u"AtOnce");
    std::atomic<unsigned> together{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kCalls; ++t) {
        threads.emplace_back([&] {
            std::uint32_t seen = 0;
            // Each call stays inside until 32 are there together. Were they run one after another,
            // the first would wait for the rest and the count would never be reached.
            if (probe::Hold(binding.Get(), kCalls, seen) == RPC_S_OK && seen >= kCalls) {
                ++together;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(together, kCalls);
}

TEST_F(Concurrency, TheMaximumOfCallsIsHeldAtOnceWithoutRefusalOrLoss)
{
    constexpr unsigned kMaximum = RPC_C_LISTEN_MAX_CALLS_DEFAULT;
    constexpr unsigned kConnections = 64;
    ASSERT_EQ(probe::Serve(u"Thousand", kMaximum), RPC_S_OK);
    // Held by pointer, so that growing the vector does not move a binding.
    std::vector<std::unique_ptr<Binding>> bindings;
    for (unsigned c = 0; c < kConnections; ++c) {
        bindings.push_back(std::make_unique<Binding>(u"Thousand"));
    }
    std::atomic<unsigned> held{0};
    std::atomic<unsigned> refused{0};
    // Declared after the bindings and counters its threads refer to, so it is destroyed, and its
    // threads joined, before them.
    SmallThreads threads;
    for (unsigned t = 0; t < kMaximum; ++t) {
        threads.Start([&, t] {
            std::uint32_t seen = 0;
            const RPC_STATUS status =
                probe::Hold(bindings[t % kConnections]->Get(), kMaximum, seen);
            if (status == RPC_S_OK && seen == kMaximum) {
                ++held;
            } else {
                ++refused;
            }
        });
    }
    threads.JoinAll();
    EXPECT_EQ(held, kMaximum);
    EXPECT_EQ(refused, 0u);
}

TEST_F(Concurrency, ACallBeyondTheMaximumIsRefusedAsTooBusy)
{
    constexpr unsigned kMaximum = 4;
    ASSERT_EQ(probe::Serve(u"Busy", kMaximum), RPC_S_OK);
    const Binding binding(u"Busy");
    std::atomic<int> heldOk{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kMaximum; ++t) {
        threads.emplace_back([&] {
            std::uint32_t seen = 0;
            // With four slots the count never gets to 1000, so the calls keep their slots until
            // they are released.
            if (probe::Hold(binding.Get(), 1000, seen) == RPC_S_OK) {
                ++heldOk;
            }
        });
    }
    // All four must be inside first, or the extra call could still find a free slot.
    ASSERT_TRUE(WaitUntil([] { return probe::HoldersInside() == kMaximum; }));
    std::u16string echoed;
    EXPECT_EQ(probe::Echo(binding.Get(), u"one more", echoed), RPC_S_SERVER_TOO_BUSY);
    // Has to come before the joins, which would otherwise wait for calls that do not end.
    probe::ReleaseHolders();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(heldOk, static_cast<int>(kMaximum));
    // The slots are free again.
    EXPECT_EQ(probe::Echo(binding.Get(), u"one more", echoed), RPC_S_OK);
}

}  // namespace
