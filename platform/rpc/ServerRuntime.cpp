/*
 * Keeps the process's endpoints and registered interfaces and carries each request from admission
 * to its reply. OnRequest has Admit take a slot, RunCall runs the callback and procedure through
 * Invoke, and EndCall gives the slot back. The tables are guarded by mutex_, which Admit takes
 * shared; waiting for calls to end uses waitMutex_. Where both are needed, mutex_ is taken first,
 * and no wait for calls happens under it.
 */
#include "platform/rpc/ServerRuntime.h"

#include "platform/rpc/Connection.h"
#include "platform/rpc/EndpointSocket.h"
#include "platform/rpc/ServerThreads.h"
#include "platform/rpc/StringBinding.h"
#include "platform/rpc/Wire.h"
#include "platform/security/SecurityDescriptor.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string_view>

namespace veyra::platform::rpc {
namespace {

// Threads beyond the calls' own: for new connections and for refusing calls
// while the most calls run.
constexpr std::size_t kSpareThreads = 16;

thread_local const CurrentCall* t_currentCall = nullptr;

// Set for the security callback and the procedure of one call.
class CurrentCallScope {
public:
    // Keeps the address, not a copy, so the CurrentCall must outlive the scope.
    explicit CurrentCallScope(const CurrentCall& call) { t_currentCall = &call; }
    // Goes back to null and not to an earlier call: scopes on one thread must not be nested.
    ~CurrentCallScope() { t_currentCall = nullptr; }
    CurrentCallScope(const CurrentCallScope&) = delete;
    CurrentCallScope& operator=(const CurrentCallScope&) = delete;
};

// With 2.3 registered, a client asking for 2.1 matches, while 2.4 and 1.3 do not.
bool Matches(const InterfaceId& registered, const InterfaceId& asked)
{
    // A client built against an older minor version is served too.
    return registered.uuid == asked.uuid && registered.majorVersion == asked.majorVersion &&
           asked.minorVersion <= registered.minorVersion;
}

// The minor version is left out, so 1.0 and 1.2 of one UUID cannot be registered side by side, and
// either description unregisters the other.
bool SameInterface(const InterfaceSpec* a, const InterfaceSpec* b)
{
    return a->id.uuid == b->id.uuid && a->id.majorVersion == b->id.majorVersion;
}

}  // namespace

void ServerRuntime::Refuse(Connection& connection, std::uint32_t callId, RPC_STATUS status)
{
    // Running out of memory for the reply ends like a failed send, in the shutdown below, so the
    // client sees its connection end instead of waiting for an answer.
    try {
        if (connection.TrySend(EncodeReply(callId, status, {}))) {
            return;
        }
    } catch (const std::bad_alloc&) {
    }
    // A client that does not read its replies is not served on.
    ::shutdown(connection.Socket(), SHUT_RDWR);
}

const CurrentCall* CurrentCallOfThread()
{
    return t_currentCall;
}

ServerRuntime& ServerRuntime::Instance()
{
    // Never destroyed: its threads serve calls until the process ends.
    static ServerRuntime* const runtime = new ServerRuntime;
    return *runtime;
}

ServerRuntime::ServerRuntime() : threads_(new ServerThreads(*this))
{
    UpdateThreadLimits(1);
}

// Apart from the constructor, callers hold mutex_ exclusively, as this reads the registrations.
// The limit follows the largest single maximum, not the sum: with 20 for listening and interfaces
// of 8 and 1234 it is 1234 + 16 = 1250.
void ServerRuntime::UpdateThreadLimits(std::size_t minimum)
{
    minimumThreads_ = minimum;
    std::size_t calls = listenMaxCalls_;
    for (const auto& registration : registrations_) {
        calls = std::max<std::size_t>(calls, registration->maxCalls);
    }
    threads_->SetLimits(minimumThreads_, calls + kSpareThreads);
}

RPC_STATUS ServerRuntime::UseEndpoint(RPC_WSTR protocolSequence, RPC_WSTR endpoint,
                                      void* descriptor)
{
    if (protocolSequence == nullptr) {
        return RPC_S_INVALID_RPC_PROTSEQ;
    }
    if (std::u16string_view(protocolSequence) != kLocalProtocolSequence) {
        return RPC_S_PROTSEQ_NOT_SUPPORTED;
    }
    if (endpoint == nullptr) {
        return RPC_S_INVALID_ENDPOINT_FORMAT;
    }
    const std::string fileName = EndpointFileName(endpoint);
    if (fileName.empty()) {
        return RPC_S_INVALID_ENDPOINT_FORMAT;
    }
    try {
        // Held from the lookup to the end of the binding, so that two threads asking for the same
        // endpoint cannot both bind it: the second finds the entry and succeeds.
        const std::unique_lock lock(mutex_);
        if (endpoints_.contains(endpoint)) {
            return RPC_S_OK;
        }
        BoundEndpoint bound;
        const RPC_STATUS status =
            BindEndpoint(fileName, security::GrantsEveryone(descriptor), bound);
        if (status != RPC_S_OK) {
            return status;
        }
        // The lock stays held, and its descriptor open, for the process's life.
        endpoints_.emplace(endpoint, bound.socket);
        // If the socket cannot be watched, the entry and both descriptors go again, so a later
        // attempt does not take the endpoint for one already served.
        if (!threads_->AddListener(bound.socket, endpoint)) {
            endpoints_.erase(endpoint);
            ::close(bound.socket);
            ::close(bound.lock);
            return RPC_S_OUT_OF_RESOURCES;
        }
        return RPC_S_OK;
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    } catch (const std::exception&) {
        return RPC_S_OUT_OF_RESOURCES;
    }
}

RPC_STATUS ServerRuntime::Register(const InterfaceSpec* spec, unsigned int flags,
                                   unsigned int maxCalls, RPC_IF_CALLBACK_FN* callback,
                                   void* descriptor)
{
    if (spec == nullptr || spec->procedures == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    if (maxCalls == 0) {
        return RPC_S_MAX_CALLS_TOO_SMALL;
    }
    try {
        const std::unique_lock lock(mutex_);
        for (const auto& registration : registrations_) {
            if (SameInterface(registration->spec, spec)) {
                return RPC_S_TYPE_ALREADY_REGISTERED;
            }
        }
        auto registration = std::make_shared<Registration>();
        registration->spec = spec;
        registration->flags = flags;
        registration->maxCalls = maxCalls;
        registration->callback = callback;
        // No descriptor means no check of the caller's user here, unlike for an endpoint, where
        // none keeps the socket file to its owner.
        registration->ownerOnly = descriptor != nullptr && !security::GrantsEveryone(descriptor);
        registrations_.push_back(std::move(registration));
        // The new interface may allow more calls at once than before; the minimum stays as it was.
        UpdateThreadLimits(minimumThreads_);
        return RPC_S_OK;
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    }
}

// Works in two steps: the registrations leave the table under mutex_, so no new call can be
// admitted to them, and then their running calls are waited for without it, so that other
// interfaces are served meanwhile. The shared pointers in the local list keep the counts readable.
RPC_STATUS ServerRuntime::Unregister(const InterfaceSpec* spec, bool waitForCalls)
{
    std::vector<std::shared_ptr<Registration>> removed;
    {
        const std::unique_lock lock(mutex_);
        for (auto it = registrations_.begin(); it != registrations_.end();) {
            if (spec == nullptr || SameInterface((*it)->spec, spec)) {
                removed.push_back(std::move(*it));
                it = registrations_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // With a null spec an empty table is no error: there was simply nothing to remove.
    if (spec != nullptr && removed.empty()) {
        return RPC_S_UNKNOWN_IF;
    }
    if (waitForCalls) {
        std::unique_lock lock(waitMutex_);
        WaitForCalls(lock, [&removed] {
            return std::all_of(removed.begin(), removed.end(),
                               [](const auto& registration) { return registration->active == 0; });
        });
    }
    return RPC_S_OK;
}

RPC_STATUS ServerRuntime::Listen(unsigned int minimumThreads, unsigned int maxCalls, bool wait)
{
    {
        const std::unique_lock lock(mutex_);
        if (maxCalls == 0 || maxCalls < minimumThreads) {
            return RPC_S_MAX_CALLS_TOO_SMALL;
        }
        if (listening_) {
            return RPC_S_ALREADY_LISTENING;
        }
        if (endpoints_.empty()) {
            return RPC_S_NO_PROTSEQS_REGISTERED;
        }
        listenMaxCalls_ = maxCalls;
        listening_ = true;
        // A minimum of 0 is raised to one thread.
        UpdateThreadLimits(std::max(1u, minimumThreads));
    }
    // The lock is gone by now. StopListening needs mutex_ exclusively and could not end the wait
    // if it were still held.
    return wait ? WaitListening() : RPC_S_OK;
}

// The lock must hold waitMutex_, under which EndCall and StopListening notify. The condition is
// read again after each wake-up, since one condition variable serves every kind of waiter.
template <class Done>
void ServerRuntime::WaitForCalls(std::unique_lock<std::mutex>& lock, Done done)
{
    // Counted before the condition is first read, so that a call ending in
    // between tells this waiter.
    ++waiters_;
    callsEnded_.wait(lock, done);
    --waiters_;
}

RPC_STATUS ServerRuntime::WaitListening()
{
    std::unique_lock lock(waitMutex_);
    if (!listening_) {
        return RPC_S_NOT_LISTENING;
    }
    // Listening may start again before this thread wakes: the stop it waited
    // for is told by the generation.
    const std::uint64_t generation = listenGeneration_;
    // Started at generation 4, the wait ends once a stop has made it 5 and the calls admitted by
    // listening are down to 0, even if listening_ is true again by then.
    WaitForCalls(lock, [&] { return listenGeneration_ != generation && listenActive_ == 0; });
    return RPC_S_OK;
}

RPC_STATUS ServerRuntime::StopListening()
{
    const std::unique_lock lock(mutex_);
    if (!listening_) {
        return RPC_S_NOT_LISTENING;
    }
    // Both locks are held: mutex_ keeps Admit from letting a call in halfway through, and
    // waitMutex_ keeps a waiter from missing the change between its check and its sleep.
    const std::lock_guard waiting(waitMutex_);
    listening_ = false;
    ++listenGeneration_;
    callsEnded_.notify_all();
    return RPC_S_OK;
}

// Expects a null registration and byListening false, and takes the slots only when it returns
// RPC_S_OK; the caller then owes one EndCall with the same two values. Taking the slot under the
// shared lock means that Unregister, once it has removed an interface, finds every admitted call
// already counted.
RPC_STATUS ServerRuntime::Admit(const RequestHeader& header,
                                std::shared_ptr<Registration>& registration, bool& byListening)
{
    const std::shared_lock lock(mutex_);
    for (const auto& candidate : registrations_) {
        if (Matches(candidate->spec->id, header.interfaceId)) {
            registration = candidate;
            break;
        }
    }
    if (registration == nullptr) {
        return RPC_S_UNKNOWN_IF;
    }
    // Invoke indexes the procedure table with this number without a further check.
    if (header.procedure >= registration->spec->procedureCount) {
        return RPC_S_PROCNUM_OUT_OF_RANGE;
    }
    const bool autoListen = (registration->flags & RPC_IF_AUTOLISTEN) != 0;
    if (!autoListen && !listening_) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    // A slot is taken only while there is one: counts never pass their maximum.
    const auto take = [](std::atomic<unsigned int>& count, unsigned int maximum) {
        // When another thread changes the count first, the exchange fails and loads the new value.
        // With a maximum of 2 and a count of 1, two threads may both read 1; one makes it 2, the
        // other then sees 2 and is refused.
        unsigned int now = count.load();
        do {
            if (now >= maximum) {
                return false;
            }
        } while (!count.compare_exchange_weak(now, now + 1));
        return true;
    };
    if (!take(registration->active, registration->maxCalls)) {
        return RPC_S_SERVER_TOO_BUSY;
    }
    if (!autoListen) {
        if (!take(listenActive_, listenMaxCalls_)) {
            // Gives back only the interface's slot, hence false: the listening slot was not
            // obtained. It also wakes an Unregister that may be waiting for this count.
            EndCall(*registration, false);
            return RPC_S_SERVER_TOO_BUSY;
        }
        byListening = true;
    }
    return RPC_S_OK;
}

// Runs on the thread that serves the call and answers every outcome: a refusal goes out through
// Refuse, an admitted call through RunCall. The local shared pointer keeps the registration alive
// even if the interface is unregistered meanwhile.
void ServerRuntime::OnRequest(const std::shared_ptr<Connection>& connection,
                              const RequestHeader& header, std::vector<std::uint8_t> payload)
{
    std::shared_ptr<Registration> registration;
    bool byListening = false;
    RPC_STATUS refusal = Admit(header, registration, byListening);
    if (refusal != RPC_S_OK) {
        Refuse(*connection, header.callId, refusal);
        return;
    }
    try {
        CallState state(header, std::move(payload), registration, byListening,
                        connection->Endpoint());
        RunCall(connection, state);
        return;
    } catch (const std::bad_alloc&) {
        refusal = RPC_S_OUT_OF_MEMORY;
    }
    // Reached only when the call's state could not be built. RunCall throws nothing and ends the
    // call itself, so the slot is never given back twice.
    EndCall(*registration, byListening);
    Refuse(*connection, header.callId, refusal);
}

void ServerRuntime::RunCall(const std::shared_ptr<Connection>& connection,
                            CallState& state) noexcept
{
    std::vector<std::uint8_t> results;
    RPC_STATUS status = Invoke(connection, state, results);
    // Header and results must fit one message together. Results that are too long become a failure
    // status, and the reply then carries no payload.
    if (status == RPC_S_OK && results.size() > kMaxMessageBytes - kReplyHeaderBytes) {
        status = RPC_X_BAD_STUB_DATA;
    }
    // The slot is free before the reply leaves, so that a client that calls
    // again at once finds it free.
    EndCall(*state.registration, state.admittedByListening);
    try {
        // Results go out only with RPC_S_OK, as a failed call's reply is a header alone.
        connection->Send(EncodeReply(state.header.callId, status,
                                     status == RPC_S_OK ? results : std::vector<std::uint8_t>()));
    } catch (const std::bad_alloc&) {
        // Not even the reply fits: the client learns of it when the
        // connection ends.
        ::shutdown(connection->Socket(), SHUT_RDWR);
    }
}

// Checks the user first, then asks the callback, then runs the procedure; the first refusal ends
// it. Exceptions of the callback and the procedure are turned into a status, since RunCall is
// noexcept and one that escaped would end the process.
RPC_STATUS ServerRuntime::Invoke(const std::shared_ptr<Connection>& connection, CallState& state,
                                 std::vector<std::uint8_t>& results)
{
    const Registration& registration = *state.registration;
    const CurrentCall current{&connection->Caller(), &state};
    const CurrentCallScope scope(current);
    if (registration.ownerOnly && connection->Caller().uid != ::geteuid()) {
        return RPC_S_ACCESS_DENIED;
    }
    RPC_STATUS status = RPC_S_OK;
    if (registration.callback != nullptr) {
        try {
            status = registration.callback(const_cast<InterfaceSpec*>(registration.spec),
                                           AsHandle(&state.binding));
        } catch (...) {
            // A callback that throws has not admitted the call, so it counts as a refusal.
            status = RPC_S_ACCESS_DENIED;
        }
        if (status != RPC_S_OK) {
            return status;
        }
    }
    try {
        // Lives inside the try block, so the call's contexts are released before Invoke returns,
        // and thus before RunCall frees the slot and replies.
        ServerCall call(connection, state);
        WireReader request(state.payload);
        WireWriter reply;
        status = registration.spec->procedures[state.header.procedure](call, request, reply);
        // What a failing procedure had already written is dropped with the writer.
        if (status == RPC_S_OK) {
            results = std::move(reply.Data());
        }
    } catch (const std::bad_alloc&) {
        status = RPC_S_OUT_OF_MEMORY;
    } catch (...) {
        status = RPC_S_CALL_FAILED;
    }
    return status;
}

// Called once for each admitted call. The counts fall before waiters_ is read, while WaitForCalls
// raises waiters_ before it reads the counts, so at least one side sees the other.
void ServerRuntime::EndCall(Registration& registration, bool byListening)
{
    --registration.active;
    if (byListening) {
        --listenActive_;
    }
    if (waiters_.load() > 0) {
        // The lock keeps the notification from falling between a waiter's check and its sleep;
        // when nobody waits, calls end without taking it.
        const std::lock_guard lock(waitMutex_);
        callsEnded_.notify_all();
    }
}

}  // namespace veyra::platform::rpc
