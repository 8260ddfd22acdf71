#pragma once
// The server half of the runtime, one per process: the endpoints it serves,
// the interfaces registered on them, the listening state, and the calls in
// progress. The C functions of Rpc.h are thin doors into it.

#include "platform/rpc/Binding.h"
#include "platform/rpc/CurrentCall.h"
#include "platform/rpc/Interface.h"
#include "platform/rpc/Message.h"
#include "platform/rpc/Rpc.h"
#include "platform/rpc/ServerCall.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace veyra::platform::rpc {

class Connection;
class ServerThreads;

struct Registration {
    const InterfaceSpec* spec;
    unsigned int flags;
    unsigned int maxCalls;
    RPC_IF_CALLBACK_FN* callback;
    // The descriptor lets only this process's user in.
    bool ownerOnly;
    // The calls running now, at most maxCalls.
    std::atomic<unsigned int> active{0};
};

// One admitted call, from its arrival to its reply.
struct CallState {
    CallState(const RequestHeader& h, std::vector<std::uint8_t> p, std::shared_ptr<Registration> r,
              bool listening, std::u16string endpoint)
        : header(h),
          payload(std::move(p)),
          registration(std::move(r)),
          admittedByListening(listening),
          binding(BindingKind::Call, BindingParts{{}, u"ncalrpc", {}, std::move(endpoint), {}})
    {
    }
    RequestHeader header;
    std::vector<std::uint8_t> payload;
    std::shared_ptr<Registration> registration;
    bool admittedByListening;
    BindingObject binding;
};

// What the thread that serves a call knows of it.
struct CurrentCall {
    const RpcCallerCredentials* caller;
    CallState* state;
};
const CurrentCall* CurrentCallOfThread();

class ServerRuntime {
public:
    static ServerRuntime& Instance();

    RPC_STATUS UseEndpoint(RPC_WSTR protocolSequence, RPC_WSTR endpoint, void* descriptor);
    RPC_STATUS Register(const InterfaceSpec* spec, unsigned int flags, unsigned int maxCalls,
                        RPC_IF_CALLBACK_FN* callback, void* descriptor);
    RPC_STATUS Unregister(const InterfaceSpec* spec, bool waitForCalls);
    RPC_STATUS Listen(unsigned int minimumThreads, unsigned int maxCalls, bool wait);
    RPC_STATUS WaitListening();
    RPC_STATUS StopListening();

    // From a runtime thread: one request that arrived on a connection, run
    // on that thread once admitted.
    void OnRequest(const std::shared_ptr<Connection>& connection, const RequestHeader& header,
                   std::vector<std::uint8_t> payload);
    // Answers a request without running it.
    static void Refuse(Connection& connection, std::uint32_t callId, RPC_STATUS status);

private:
    ServerRuntime();

    // Answers the call whatever happens in it.
    void RunCall(const std::shared_ptr<Connection>& connection, CallState& state) noexcept;
    RPC_STATUS Invoke(const std::shared_ptr<Connection>& connection, CallState& state,
                      std::vector<std::uint8_t>& results);
    // Admits a call, counting it; the refusal's status otherwise.
    RPC_STATUS Admit(const RequestHeader& header, std::shared_ptr<Registration>& registration,
                     bool& byListening);
    void EndCall(Registration& registration, bool byListening);
    // Waits with waitMutex_ held in `lock` until `done` holds.
    template <class Done>
    void WaitForCalls(std::unique_lock<std::mutex>& lock, Done done);
    // With mutex_ held exclusively.
    void UpdateThreadLimits(std::size_t minimum);

    // Every call reads what this guards, shared; only the owner's set-up
    // changes it, exclusively.
    std::shared_mutex mutex_;
    std::map<std::u16string, int> endpoints_;
    std::vector<std::shared_ptr<Registration>> registrations_;
    std::atomic<bool> listening_{false};
    std::atomic<unsigned int> listenMaxCalls_{RPC_C_LISTEN_MAX_CALLS_DEFAULT};
    std::size_t minimumThreads_ = 1;

    // The calls that listening admitted, running now.
    std::atomic<unsigned int> listenActive_{0};
    // Those who wait for calls to end; a call that ends tells them.
    std::mutex waitMutex_;
    std::condition_variable callsEnded_;
    std::atomic<int> waiters_{0};
    std::uint64_t listenGeneration_ = 0;

    ServerThreads* threads_;
};

}  // namespace veyra::platform::rpc
