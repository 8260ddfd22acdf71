// The control service's command round trip: clients that each open a context
// once and then ask for the transform's status (1004) again and again, 1, 8
// and 64 at once, each on a connection of its own; and the most calls the
// interface admits, held in flight at once. Every call goes through the real
// runtime, sockets and stubs to the transform's callbacks; the admission
// check is a callback that admits everyone.

#include "bench/BenchTransform.h"
#include "rpc/DmftRpcServer.h"
#include "rpc/RpcServerHost.h"

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Tavrel::Veyra::RpcServer::RpcServerHost;

constexpr int kCallsPerClient = 2000;
// Both the limit the interface is registered with and the number of calls BM_MostCallsInFlight
// starts; the gate opens only when that many are in, so the two must stay equal.
constexpr unsigned kMaxCalls = RPC_C_LISTEN_MAX_CALLS_DEFAULT;

RPC_STATUS AdmitEveryone(RPC_IF_HANDLE, void*)
{
    return RPC_S_OK;
}

// The transform and its control server, once for the whole run.
RpcServerHost& Server()
{
    // Neither static object is ever deleted, so no destructor runs at exit while a server thread
    // might still be in a callback.
    static BenchTransform* const transform = new BenchTransform(MFVideoFormat_MJPG, 640, 480, 0);
    static RpcServerHost* const host = [] {
        RpcServerHost* created = Tavrel::Veyra::RpcServer::CreateOrGetRpcServer(
            kDmftRpcEndpoint, {u"Tavrel.VeyraControl_n1e5az4kkwpja"});
        // The callbacks are in place before the interface is registered, so that the first call to
        // arrive finds them.
        created->openCallback = &CMft0::RPC_D_RemoteOpen;
        created->executeCallback = &CMft0::RPC_D_ExecuteCommand;
        created->closeCallback = &CMft0::RPC_D_RemoteClose;
        RpcServerUseProtseqEpW(const_cast<RPC_WSTR>(u"ncalrpc"), 10,
                               const_cast<RPC_WSTR>(kDmftRpcEndpoint), nullptr);
        // RPC_IF_AUTOLISTEN opens the interface to calls as soon as it is registered, with no
        // separate listen call, which is why this step comes last.
        RpcServerRegisterIf3(DmftRpc_v1_0_s_ifspec, nullptr, nullptr,
                             RPC_IF_AUTOLISTEN | RPC_IF_ALLOW_LOCAL_ONLY, kMaxCalls, 0,
                             AdmitEveryone, nullptr);
        return created;
    }();
    benchmark::DoNotOptimize(transform);
    return *host;
}

// Owns one binding and the context opened over it. Status takes a bare context instead of a
// Client, and several threads may pass it the same one.
class Client {
public:
    Client()
    {
        RPC_WSTR text = nullptr;
        RpcStringBindingComposeW(nullptr, const_cast<RPC_WSTR>(u"ncalrpc"), nullptr,
                                 const_cast<RPC_WSTR>(kDmftRpcEndpoint), nullptr, &text);
        RpcBindingFromStringBindingW(text, &binding_);
        RpcStringFreeW(&text);
    }
    ~Client()
    {
        // The context is closed before the binding it was opened over is freed; it is still null
        // if Open was never called.
        if (context_ != nullptr) {
            Tavrel::Veyra::RpcClient::RemoteClose(&context_);
        }
        RpcBindingFree(&binding_);
    }
    bool Open()
    {
        WCHAR buffer[16];
        return Tavrel::Veyra::RpcClient::RemoteOpen(binding_, u"bench", 16, buffer, &context_) ==
               RPC_S_OK;
    }
    // True when the call came back with a reply.
    static bool Status(RpcContextHandle context)
    {
        std::int32_t length = 0;
        // Starts at a failure value, so a call that comes back without setting it is not counted
        // as answered.
        std::int32_t status = -1;
        WCHAR* reply = nullptr;
        const RPC_STATUS rpc = Tavrel::Veyra::RpcClient::ExecuteCommand(
            context, u"bench", GetDmftStatus, u"", &length, &reply, 0, &status);
        const bool answered = rpc == RPC_S_OK && status == 0 && reply != nullptr;
        // The reply was allocated for the caller, who frees it once the null check above has been
        // made.
        MIDL_user_free(reply);
        return answered;
    }
    RPC_BINDING_HANDLE Binding() const { return binding_; }
    RpcContextHandle Context() const { return context_; }

private:
    RPC_BINDING_HANDLE binding_ = nullptr;
    RpcContextHandle context_ = nullptr;
};

// Expects ascending, non-empty input, since size() - 1 would wrap round at zero. With 2000 values,
// 0.5 picks index 1000, while 1.0 would give 2000 and is clamped to 1999.
double Percentile(std::vector<double>& sorted, double fraction)
{
    const std::size_t index =
        std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * sorted.size()));
    return sorted[index];
}

void BM_StatusRoundTrip(benchmark::State& state)
{
    Server();
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // One list per client, so that the threads record their times without a lock.
        std::vector<std::vector<double>> latencies(clients);
        std::atomic<int> failures{0};
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                Client client;
                if (!client.Open()) {
                    ++failures;
                }
                latencies[c].reserve(kCallsPerClient);
                // Each thread has to get here, even after a failed Open, or the wait for ready
                // below would never end.
                ++ready;
                while (!go) {
                    std::this_thread::yield();
                }
                for (int i = 0; i < kCallsPerClient; ++i) {
                    const auto start = Clock::now();
                    if (!Client::Status(client.Context())) {
                        ++failures;
                    }
                    latencies[c].push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                }
            });
        }
        while (ready < clients) {
            std::this_thread::yield();
        }
        // Read before the flag is raised, so that no call can begin ahead of the clock. Connecting
        // and opening contexts are already over and stay out of the figure.
        const auto start = Clock::now();
        go = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        std::vector<double> all;
        for (const auto& some : latencies) {
            all.insert(all.end(), some.begin(), some.end());
        }
        std::sort(all.begin(), all.end());
        state.counters["median_us"] = Percentile(all, 0.5);
        state.counters["p99_us"] = Percentile(all, 0.99);
        state.counters["max_us"] = all.back();
        // Counts every attempt, failed ones too: 8 clients make 16000 calls, which over 2 seconds
        // is 8000 a second.
        state.counters["calls_per_s"] = all.size() / seconds;
        state.counters["failures"] = failures.load();
    }
}
// A single iteration is already 2000 calls per client, 128000 with 64 clients.
BENCHMARK(BM_StatusRoundTrip)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Holds each call until every one of them is in, then answers.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned inside = 0;
    // The wait tests this peak and not `inside`, which drops as soon as the first call leaves:
    // late wakers would then find it below the limit and sit out the timeout.
    unsigned mostInside = 0;
};
Gate g_gate;

std::int32_t HoldUntilAllAreIn(RpcContextHandle, std::u16string*, std::uint32_t, std::u16string*,
                               std::int32_t*, std::u16string* reply, std::int64_t*)
{
    std::unique_lock lock(g_gate.mutex);
    ++g_gate.inside;
    g_gate.mostInside = std::max(g_gate.mostInside, g_gate.inside);
    g_gate.changed.notify_all();
    // Waiting releases the mutex, which lets the other calls in. If some never arrive, the 30
    // seconds end the wait and mostInside shows how many got through.
    g_gate.changed.wait_for(lock, std::chrono::seconds(30),
                            [] { return g_gate.mostInside >= kMaxCalls; });
    --g_gate.inside;
    *reply = u"held";
    return 0;
}

// A client thread with a small stack, so that a thousand fit.
pthread_t StartSmall(std::function<void()>* body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // At 256 KiB each, a thousand threads reserve 250 MiB of stack.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread{};
    pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            (*static_cast<std::function<void()>*>(argument))();
            return nullptr;
        },
        body);
    pthread_attr_destroy(&attributes);
    return thread;
}

void BM_MostCallsInFlight(benchmark::State& state)
{
    RpcServerHost& host = Server();
    constexpr int kConnections = 64;
    for (auto _ : state) {
        host.executeCallback = &HoldUntilAllAreIn;
        // A peak left from an earlier run would open the gate at once; `inside` needs no reset, as
        // each call takes itself off.
        g_gate.mostInside = 0;
        std::vector<std::unique_ptr<Client>> clients;
        for (int c = 0; c < kConnections; ++c) {
            clients.push_back(std::make_unique<Client>());
            clients.back()->Open();
        }
        std::atomic<unsigned> answered{0};
        // A fixed array, because running threads hold pointers to its elements and a growing
        // vector would move them.
        std::function<void()> bodies[kMaxCalls];
        std::vector<pthread_t> threads;
        const auto start = Clock::now();
        for (unsigned t = 0; t < kMaxCalls; ++t) {
            bodies[t] = [&, t] {
                // The calls share the 64 connections in turn: threads 0, 64 and 128 all use client
                // 0.
                if (Client::Status(clients[t % kConnections]->Context())) {
                    ++answered;
                }
            };
            threads.push_back(StartSmall(&bodies[t]));
        }
        // Joined before the counters are read and before the bodies and clients the threads refer
        // to go out of scope.
        for (const pthread_t thread : threads) {
            pthread_join(thread, nullptr);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["calls"] = kMaxCalls;
        state.counters["held_at_once"] = g_gate.mostInside;
        state.counters["answered"] = answered.load();
        state.counters["refused_or_lost"] = kMaxCalls - answered.load();
        // The host is shared by the whole run, so the transform's own callback goes back for
        // whichever benchmark follows.
        host.executeCallback = &CMft0::RPC_D_ExecuteCommand;
    }
}
BENCHMARK(BM_MostCallsInFlight)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
