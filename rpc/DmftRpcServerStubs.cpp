// The server's stubs of DmftRpc: each decodes its parameters with the
// interface's checks, runs the procedure and encodes its results.

#include "platform/rpc/ServerCall.h"
#include "rpc/DmftRpcServer.h"
#include "rpc/DmftRpcWire.h"

#include <memory>

namespace {

using veyra::platform::rpc::ContextUse;
using veyra::platform::rpc::InterfaceSpec;
using veyra::platform::rpc::ServerCall;
using veyra::platform::rpc::ServerStub;
using veyra::platform::rpc::WireReader;
using veyra::platform::rpc::WireWriter;

// ExecuteCommand's text comes from MIDL_user_allocate, so it must go back through MIDL_user_free
// and not through delete.
struct MidlFree {
    void operator()(WCHAR* text) const { MIDL_user_free(text); }
};

RPC_STATUS RemoteOpenStub(ServerCall& call, WireReader& in, WireWriter& out)
{
    veyra::rpc::RemoteOpenRequest request;
    // Decode has to succeed before the buffer is made: it limits cchBuffer to 0 to 2048, so the
    // cast to an unsigned size cannot turn a negative capacity into a huge one.
    if (const RPC_STATUS refused = Decode(in, request); refused != RPC_S_OK) {
        return refused;
    }
    // The [out] array, zeroed so that what the procedure leaves unwritten
    // carries nothing of the server's memory.
    std::u16string buffer(static_cast<std::size_t>(request.cchBuffer), u'\0');
    RpcContextHandle context = nullptr;
    RemoteOpen(call.Binding(), request.client.c_str(), request.cchBuffer, buffer.data(), &context);
    veyra::rpc::RemoteOpenReply reply;
    reply.buffer = std::move(buffer);
    // The client receives the id returned here, not the pointer. The rundown routine is handed
    // over with the context so that it can be released if the client goes away without closing it.
    reply.context = call.StoreContext(0, context, &RpcContextHandle_rundown);
    Encode(reply, out);
    return RPC_S_OK;
}

RPC_STATUS RemoteCloseStub(ServerCall& call, WireReader& in, WireWriter& out)
{
    veyra::rpc::RemoteCloseMessage request;
    if (const RPC_STATUS refused = Decode(in, request); refused != RPC_S_OK) {
        return refused;
    }
    RpcContextHandle context = nullptr;
    // Turns the client's id into the stored handle; an id that is refused ends the call before the
    // procedure runs. MayClose is asked for because RemoteClose ends the context, where
    // ExecuteCommandStub asks only for Read.
    if (const RPC_STATUS refused = call.UseContext(request.context, ContextUse::MayClose, context);
        refused != RPC_S_OK) {
        return refused;
    }
    RemoteClose(&context);
    // RemoteClose has set the local handle to null, and storing that under the same id gives the
    // value the client gets back.
    Encode(veyra::rpc::RemoteCloseMessage{call.StoreContext(request.context, context,
                                                            &RpcContextHandle_rundown)},
           out);
    return RPC_S_OK;
}

RPC_STATUS ExecuteCommandStub(ServerCall& call, WireReader& in, WireWriter& out)
{
    veyra::rpc::ExecuteCommandRequest request;
    if (const RPC_STATUS refused = Decode(in, request); refused != RPC_S_OK) {
        return refused;
    }
    RpcContextHandle context = nullptr;
    if (const RPC_STATUS refused = call.UseContext(request.context, ContextUse::Read, context);
        refused != RPC_S_OK) {
        return refused;
    }
    std::int32_t cchOut = 0;
    WCHAR* text = nullptr;
    // This status is data for the reply. The stub itself still returns RPC_S_OK when it is
    // kNoHostForEndpoint, so the client can tell a failed command from a failed call.
    const std::int32_t status =
        ExecuteCommand(context, request.client.c_str(), request.cmd, request.msg.c_str(), &cchOut,
                       &text, request.llValue);
    // Takes the text over before it is copied into the reply, so it is released even if that copy
    // throws.
    const std::unique_ptr<WCHAR, MidlFree> owned(text);
    veyra::rpc::ExecuteCommandReply reply;
    reply.cchOut = cchOut;
    reply.hasReply = text != nullptr && cchOut > 0;
    if (reply.hasReply) {
        // cchOut includes the terminator, so the zero travels as the array's last character.
        reply.reply.assign(text, static_cast<std::size_t>(cchOut));
    }
    reply.status = status;
    Encode(reply, out);
    return RPC_S_OK;
}

// Indexed by procedure number, so the order must stay that of DmftRpcProcedure; two entries
// swapped would run the wrong stub for both calls.
constexpr ServerStub kStubs[veyra::rpc::kDmftRpcProcedureCount] = {RemoteOpenStub, RemoteCloseStub,
                                                                   ExecuteCommandStub};

InterfaceSpec g_serverSpec{veyra::rpc::kDmftRpcId, kStubs, veyra::rpc::kDmftRpcProcedureCount};

}  // namespace

const RPC_IF_HANDLE DmftRpc_v1_0_s_ifspec = &g_serverSpec;
