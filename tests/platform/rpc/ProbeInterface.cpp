/*
 * Implements both ends of the probe interface. A client function writes its parameters with a
 * WireWriter, sends them over a binding or in a context, and reads the reply back in the order the
 * server wrote it. On the server the procedure number picks a stub from kStubs, which checks its
 * parameters in full before it acts. The stubs and the rundown note what happened in one record
 * per process, guarded by its mutex, which tests can read when the server runs in their own
 * process. A context is a heap-allocated integer that either CloseStub or Rundown frees.
 */
#include "tests/platform/rpc/ProbeInterface.h"

#include "platform/rpc/CallAttributes.h"
#include "platform/rpc/ClientCall.h"
#include "platform/rpc/CurrentCall.h"
#include "platform/rpc/ServerCall.h"
#include "platform/rpc/Wire.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <thread>

namespace probe {
namespace {

using veyra::platform::rpc::CallInContext;
using veyra::platform::rpc::CallOverBinding;
using veyra::platform::rpc::ClientReply;
using veyra::platform::rpc::ContextUse;
using veyra::platform::rpc::InterfaceId;
using veyra::platform::rpc::ServerCall;
using veyra::platform::rpc::ServerStub;
using veyra::platform::rpc::WireReader;
using veyra::platform::rpc::WireWriter;

constexpr InterfaceId kId{{0x5eed0001, 0x1234, 0x4abc, {0x80, 1, 2, 3, 4, 5, 6, 7}}, 1, 0};
// Bounds the strings on both sides: EchoStub refuses a longer text, and the client functions
// refuse a longer one in a reply.
constexpr std::uint32_t kMaxText = 4096;

// Goes with the mutex of Record(): waiters hold that mutex when they check their condition, and
// what they check is changed under it. As a local static it is built on first use.
std::condition_variable& HoldChanged()
{
    static std::condition_variable changed;
    return changed;
}

void NoteThread()
{
    const std::lock_guard lock(Record().mutex);
    Record().procedureThread = static_cast<std::uint64_t>(pthread_self());
}

// The function given to StoreContext for a context that ends without a close. It notes the value
// before deleting it, since the pointer is the only way to it.
void Rundown(void* context)
{
    auto* value = static_cast<std::int32_t*>(context);
    {
        const std::lock_guard lock(Record().mutex);
        Record().rundowns.push_back(*value);
        Record().events.push_back("rundown " + std::to_string(*value));
    }
    delete value;
}

RPC_STATUS EchoStub(ServerCall&, WireReader& in, WireWriter& out)
{
    std::u16string text;
    // Complete() refuses bytes left after the text, so a call with too many parameters fails like
    // one with too few. Nothing is recorded for a refused call.
    if (!in.String(text, kMaxText) || !in.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    NoteThread();
    out.String(text);
    return RPC_S_OK;
}

RPC_STATUS OpenStub(ServerCall& call, WireReader& in, WireWriter& out)
{
    std::int32_t value = 0;
    if (!in.I32(value) || !in.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    // There is no context yet, so the id passed is 0; the id that comes back goes to the client,
    // which names the context by it in later calls. The allocated value now belongs to the stored
    // context.
    out.U64(call.StoreContext(0, new std::int32_t(value), &Rundown));
    return RPC_S_OK;
}

RPC_STATUS ReadStub(ServerCall& call, WireReader& in, WireWriter& out)
{
    std::uint64_t id = 0;
    std::int32_t pauseMs = 0;
    if (!in.U64(id) || !in.I32(pauseMs) || !in.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    void* context = nullptr;
    if (const RPC_STATUS status = call.UseContext(id, ContextUse::Read, context);
        status != RPC_S_OK) {
        return status;
    }
    // The pause lies between taking the context and reading it. The value must stay alive all that
    // time, and the order of the events shows whether a close or rundown got in before the read.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    const std::int32_t value = *static_cast<std::int32_t*>(context);
    {
        const std::lock_guard lock(Record().mutex);
        Record().events.push_back("read " + std::to_string(value));
    }
    out.I32(value);
    return RPC_S_OK;
}

RPC_STATUS CloseStub(ServerCall& call, WireReader& in, WireWriter& out)
{
    std::uint64_t id = 0;
    if (!in.U64(id) || !in.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    void* context = nullptr;
    // Asks for a use that may end the context, where ReadStub asks only to read. A refused id
    // returns here, before anything is recorded or freed.
    if (const RPC_STATUS status = call.UseContext(id, ContextUse::MayClose, context);
        status != RPC_S_OK) {
        return status;
    }
    auto* value = static_cast<std::int32_t*>(context);
    {
        const std::lock_guard lock(Record().mutex);
        Record().closed.push_back(*value);
        Record().events.push_back("close " + std::to_string(*value));
    }
    delete value;
    // Storing null under the same id tells the runtime that the context is gone. The value is
    // already deleted at this point, so Rundown must not get it again.
    out.U64(call.StoreContext(id, nullptr, &Rundown));
    return RPC_S_OK;
}

RPC_STATUS HoldStub(ServerCall&, WireReader& in, WireWriter& out)
{
    std::uint32_t count = 0;
    if (!in.U32(count) || !in.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    std::unique_lock lock(Record().mutex);
    ServerRecord& record = Record();
    // Counting in and waking the others happen under the lock, so each arrival makes the calls
    // already waiting check their condition again.
    ++record.holdersInside;
    record.mostHoldersInside = std::max(record.mostHoldersInside, record.holdersInside);
    HoldChanged().notify_all();
    // The wait gives up the mutex, so further calls can enter. It tests the peak and not the
    // present number: with a count of 3, the third call lifts the peak to 3, and the first to
    // leave drops the present number to 2, yet the other two still see 3 and return. The peak is
    // not lowered here, so a later call with a count up to it returns at once.
    HoldChanged().wait_for(lock, std::chrono::seconds(20),
                           [&] { return record.mostHoldersInside >= count || record.released; });
    --record.holdersInside;
    // A timeout also ends in RPC_S_OK; the caller tells it by a peak below the count it asked for.
    out.U32(record.mostHoldersInside);
    return RPC_S_OK;
}

RPC_STATUS WhoCallsStub(ServerCall&, WireReader& in, WireWriter& out)
{
    if (!in.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    const RpcCallerCredentials* caller = RpcCurrentCaller();
    // The pidfd must name the caller's process.
    bool pidfdOfCaller = false;
    if (caller != nullptr && caller->pidfd >= 0) {
        // Linux lists the process a pidfd refers to in its fdinfo entry, as a line "Pid:", a tab
        // and the number. Comparing the whole line keeps pid 12 from matching 123.
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(caller->pidfd));
        for (std::string line; std::getline(info, line);) {
            pidfdOfCaller = pidfdOfCaller || line == "Pid:\t" + std::to_string(caller->pid);
        }
    }
    RPC_CALL_ATTRIBUTES_V3_W attributes{};
    // Version tells the runtime which layout the structure has, and Flags which fields to fill, so
    // both must be set before the query.
    attributes.Version = 3;
    attributes.Flags = RPC_QUERY_CLIENT_PID;
    const RPC_STATUS queried = RpcServerInqCallAttributesW(nullptr, &attributes);
    RPC_BINDING_HANDLE server = nullptr;
    RPC_WSTR text = nullptr;
    std::u16string binding;
    // The text is copied and freed only when both calls succeed; otherwise the client gets an
    // empty string.
    if (RpcServerInqBindingHandle(&server) == RPC_S_OK &&
        RpcBindingToStringBindingW(server, &text) == RPC_S_OK) {
        binding = text;
        RpcStringFreeW(&text);
    }
    RpcBindingFree(&server);
    // The order of these writes is the reply's format, and WhoCalls must read the same order.
    // Without a caller the pid is sent as 0 and the uid as -1.
    out.I32(caller == nullptr ? 0 : caller->pid);
    out.I32(caller == nullptr ? -1 : static_cast<std::int32_t>(caller->uid));
    out.I32(pidfdOfCaller ? 1 : 0);
    // One field carries either result: the pid on success, or the status negated, so a status of 5
    // arrives as -5.
    out.I32(queried == RPC_S_OK
                ? static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(attributes.ClientPID))
                : -queried);
    out.String(binding);
    return RPC_S_OK;
}

// A stub's place in the table is its procedure number, so the order must follow the Procedure
// enum. A new procedure needs its entry in both.
constexpr ServerStub kStubs[kProcedureCount] = {EchoStub,  OpenStub, ReadStub,
                                                CloseStub, HoldStub, WhoCallsStub};

RPC_STATUS CallBinding(RPC_BINDING_HANDLE binding, std::uint16_t procedure, const WireWriter& in,
                       ClientReply& reply)
{
    return CallOverBinding(binding, ClientSpec, procedure, in.Data(), reply);
}

}  // namespace

// Both specs share one id and procedure count, so the client asks for just what the server offers.
// Only the server's has stubs to run.
veyra::platform::rpc::InterfaceSpec ServerSpec{kId, kStubs, kProcedureCount};
const veyra::platform::rpc::InterfaceSpec ClientSpec{kId, nullptr, kProcedureCount};

// The record lives as long as the process and nothing here resets it, so counts and events carry
// over from one server to the next in the same process.
ServerRecord& Record()
{
    static ServerRecord record;
    return record;
}

// Setting the flag under the mutex keeps a waiter from missing it between its check and its sleep.
// The flag stays set, so later Hold calls return at once.
void ReleaseHolders()
{
    const std::lock_guard lock(Record().mutex);
    Record().released = true;
    HoldChanged().notify_all();
}

std::vector<std::string> Events()
{
    const std::lock_guard lock(Record().mutex);
    return Record().events;
}

unsigned HoldersInside()
{
    const std::lock_guard lock(Record().mutex);
    return Record().holdersInside;
}

RPC_STATUS Echo(RPC_BINDING_HANDLE binding, const std::u16string& text, std::u16string& echoed)
{
    WireWriter in;
    in.String(text);
    ClientReply reply;
    if (const RPC_STATUS status = CallBinding(binding, kEcho, in, reply); status != RPC_S_OK) {
        return status;
    }
    WireReader out(reply.payload);
    return out.String(echoed, kMaxText) && out.Complete() ? RPC_S_OK : RPC_X_BAD_STUB_DATA;
}

RPC_STATUS OpenContext(RPC_BINDING_HANDLE binding, std::int32_t value, void*& context)
{
    WireWriter in;
    in.I32(value);
    ClientReply reply;
    if (const RPC_STATUS status = CallBinding(binding, kOpenContext, in, reply);
        status != RPC_S_OK) {
        return status;
    }
    WireReader out(reply.payload);
    std::uint64_t id = 0;
    if (!out.U64(id) || !out.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    // The connection of the reply is handed over with the id, so the client's context is tied to
    // the connection it was opened on. On the earlier returns the caller's context is left as it
    // was.
    return veyra::platform::rpc::UpdateClientContext(context, id, reply.connection);
}

RPC_STATUS ReadContext(void* context, std::int32_t pauseMs, std::int32_t& value)
{
    WireWriter in;
    in.U64(veyra::platform::rpc::ClientContextId(context));
    in.I32(pauseMs);
    ClientReply reply;
    // No binding is needed, as the call goes through the context itself.
    if (const RPC_STATUS status =
            CallInContext(context, ClientSpec, kReadContext, in.Data(), reply);
        status != RPC_S_OK) {
        return status;
    }
    WireReader out(reply.payload);
    return out.I32(value) && out.Complete() ? RPC_S_OK : RPC_X_BAD_STUB_DATA;
}

RPC_STATUS CloseContext(void*& context)
{
    WireWriter in;
    in.U64(veyra::platform::rpc::ClientContextId(context));
    ClientReply reply;
    if (const RPC_STATUS status =
            CallInContext(context, ClientSpec, kCloseContext, in.Data(), reply);
        status != RPC_S_OK) {
        return status;
    }
    WireReader out(reply.payload);
    std::uint64_t id = 0;
    if (!out.U64(id) || !out.Complete()) {
        return RPC_X_BAD_STUB_DATA;
    }
    return veyra::platform::rpc::UpdateClientContext(context, id, reply.connection);
}

RPC_STATUS Hold(RPC_BINDING_HANDLE binding, std::uint32_t count, std::uint32_t& seen)
{
    WireWriter in;
    in.U32(count);
    ClientReply reply;
    if (const RPC_STATUS status = CallBinding(binding, kHold, in, reply); status != RPC_S_OK) {
        return status;
    }
    WireReader out(reply.payload);
    return out.U32(seen) && out.Complete() ? RPC_S_OK : RPC_X_BAD_STUB_DATA;
}

RPC_STATUS WhoCalls(RPC_BINDING_HANDLE binding, Caller& caller)
{
    ClientReply reply;
    if (const RPC_STATUS status = CallBinding(binding, kWhoCalls, WireWriter(), reply);
        status != RPC_S_OK) {
        return status;
    }
    WireReader out(reply.payload);
    // Reading stops at the first field that fails, so on RPC_X_BAD_STUB_DATA the caller may hold
    // some new fields and some old ones.
    return out.I32(caller.pid) && out.I32(caller.uid) && out.I32(caller.hasPidfd) &&
                   out.I32(caller.attributesPid) && out.String(caller.stringBinding, kMaxText) &&
                   out.Complete()
               ? RPC_S_OK
               : RPC_X_BAD_STUB_DATA;
}

RPC_STATUS Raw(RPC_BINDING_HANDLE binding, std::uint16_t procedure,
               const std::vector<std::uint8_t>& parameters, std::vector<std::uint8_t>& results)
{
    ClientReply reply;
    const RPC_STATUS status = CallOverBinding(binding, ClientSpec, procedure, parameters, reply);
    // Handed over whatever the status, so a test can check that a refused call brought no results.
    results = std::move(reply.payload);
    return status;
}

RPC_BINDING_HANDLE Bind(const std::u16string& endpoint)
{
    RPC_WSTR text = nullptr;
    RPC_BINDING_HANDLE binding = nullptr;
    if (RpcStringBindingComposeW(nullptr, const_cast<RPC_WSTR>(u"ncalrpc"), nullptr,
                                 const_cast<RPC_WSTR>(endpoint.c_str()), nullptr,
                                 &text) == RPC_S_OK) {
        // The status is not looked at: on failure the handle stays null, which is what callers
        // check. The text is freed either way.
        RpcBindingFromStringBindingW(text, &binding);
        RpcStringFreeW(&text);
    }
    return binding;
}

void Unbind(RPC_BINDING_HANDLE& binding)
{
    // Does nothing for null, so the Binding class can call it after a failed Bind.
    if (binding != nullptr) {
        RpcBindingFree(&binding);
    }
}

RPC_STATUS Serve(const std::u16string& endpoint, unsigned maxCalls, RPC_IF_CALLBACK_FN* callback,
                 void* descriptor)
{
    // The endpoint comes first, and a failure there leaves the interface unregistered. The same
    // descriptor is given to the endpoint and to the interface.
    const RPC_STATUS bound =
        RpcServerUseProtseqEpW(const_cast<RPC_WSTR>(u"ncalrpc"), RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                               const_cast<RPC_WSTR>(endpoint.c_str()), descriptor);
    if (bound != RPC_S_OK) {
        return bound;
    }
    return RpcServerRegisterIf3(ServerInterface(), nullptr, nullptr,
                                RPC_IF_AUTOLISTEN | RPC_IF_ALLOW_LOCAL_ONLY, maxCalls, 0, callback,
                                descriptor);
}

}  // namespace probe
