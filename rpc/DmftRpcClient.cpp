// The client's stubs of DmftRpc.

#include "veyra/DmftRpc.h"

#include "platform/rpc/ClientCall.h"
#include "rpc/DmftRpcWire.h"

#include <cstring>
#include <new>
#include <string_view>

namespace Tavrel::Veyra::RpcClient {
namespace {

using veyra::platform::rpc::ClientReply;
using veyra::platform::rpc::InterfaceSpec;
using veyra::platform::rpc::WireReader;
using veyra::platform::rpc::WireWriter;

// The stub table is null because this side only places calls. The interface id and procedure count
// are the constants the server's spec is built from.
const InterfaceSpec kClientSpec{veyra::rpc::kDmftRpcId, nullptr,
                                veyra::rpc::kDmftRpcProcedureCount};

// A [string] parameter: present and short enough to be carried.
RPC_STATUS Text(const WCHAR* text, std::u16string& copy)
{
    // Tested before the view is built, since making a string view from a null pointer is
    // undefined.
    if (text == nullptr) {
        return RPC_X_NULL_REF_POINTER;
    }
    const std::u16string_view view(text);
    // A text of 16384 units passes and one of 16385 does not. The server's decoder applies the
    // same limit, so an overlong text fails here without a call being made.
    if (view.size() > veyra::rpc::kMaxTextUnits) {
        return RPC_X_BAD_STUB_DATA;
    }
    copy.assign(view);
    return RPC_S_OK;
}

// The type of message picks the Decode overload. The stubs come here only after the call itself
// has returned RPC_S_OK, so a transport error is never replaced by a decoding error.
template <class Reply>
RPC_STATUS Read(const ClientReply& reply, Reply& message)
{
    WireReader in(reply.payload);
    return veyra::rpc::Decode(in, message);
}

}  // namespace

// Arguments are checked first, then the request is encoded, sent and its reply decoded. The
// caller's buffer and context are written only after every check on the reply has passed, so an
// error up to that point leaves both as they were.
RPC_STATUS RemoteOpen(RPC_BINDING_HANDLE hBinding, const WCHAR* pwszClient, std::int32_t cchBuffer,
                      WCHAR* pwszBuffer, RpcContextHandle* pphContext)
{
    // A null buffer gets past this test only when cchBuffer is 0 or less, and a negative capacity
    // then fails the range check that follows.
    if (pphContext == nullptr || (cchBuffer > 0 && pwszBuffer == nullptr)) {
        return RPC_X_NULL_REF_POINTER;
    }
    if (cchBuffer < kRemoteOpenMinBuffer || cchBuffer > kRemoteOpenMaxBuffer) {
        return RPC_S_INVALID_BOUND;
    }
    try {
        veyra::rpc::RemoteOpenRequest request;
        request.cchBuffer = cchBuffer;
        if (const RPC_STATUS status = Text(pwszClient, request.client); status != RPC_S_OK) {
            return status;
        }
        WireWriter out;
        Encode(request, out);
        ClientReply reply;
        RPC_STATUS status = veyra::platform::rpc::CallOverBinding(
            hBinding, kClientSpec, veyra::rpc::kRemoteOpen, out.Data(), reply);
        veyra::rpc::RemoteOpenReply result;
        if (status == RPC_S_OK) {
            status = Read(reply, result);
        }
        // The server returns the array at its full capacity, so a request for 256 characters must
        // bring back exactly 256. A longer array would overrun the caller's buffer in the copy
        // below, and a shorter one would leave its end unwritten.
        if (status == RPC_S_OK && result.buffer.size() != static_cast<std::size_t>(cchBuffer)) {
            status = RPC_X_BAD_STUB_DATA;
        }
        if (status != RPC_S_OK) {
            return status;
        }
        std::memcpy(pwszBuffer, result.buffer.data(), result.buffer.size() * sizeof(WCHAR));
        *pphContext = nullptr;
        // The handle is an output, so its old value means nothing and is cleared before the new
        // context is put in. The context is recorded together with the connection its reply came
        // over.
        return veyra::platform::rpc::UpdateClientContext(*pphContext, result.context,
                                                         reply.connection);
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    }
}

RPC_STATUS RemoteClose(RpcContextHandle* pphContext)
{
    if (pphContext == nullptr) {
        return RPC_X_NULL_REF_POINTER;
    }
    try {
        WireWriter out;
        // The handle has meaning only in this process, so the wire carries the context's id
        // instead.
        Encode(veyra::rpc::RemoteCloseMessage{veyra::platform::rpc::ClientContextId(*pphContext)},
               out);
        ClientReply reply;
        RPC_STATUS status = veyra::platform::rpc::CallInContext(
            *pphContext, kClientSpec, veyra::rpc::kRemoteClose, out.Data(), reply);
        veyra::rpc::RemoteCloseMessage result;
        if (status == RPC_S_OK) {
            status = Read(reply, result);
        }
        if (status != RPC_S_OK) {
            return status;
        }
        // The reply's id is 0 once the server has closed the context. An error before this point
        // returns without updating the caller's handle.
        return veyra::platform::rpc::UpdateClientContext(*pphContext, result.context,
                                                         reply.connection);
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    }
}

// The return value tells whether the call went through, while the procedure's own result goes to
// *status. The three outputs are set together at the end, so each earlier return leaves them
// untouched.
RPC_STATUS ExecuteCommand(RpcContextHandle phContext, const WCHAR* pwszClient, std::int32_t cmd,
                          const WCHAR* msg, std::int32_t* pcchOut, WCHAR** ppwszOut,
                          std::int64_t llValue, std::int32_t* status)
{
    if (pcchOut == nullptr || ppwszOut == nullptr || status == nullptr) {
        return RPC_X_NULL_REF_POINTER;
    }
    try {
        veyra::rpc::ExecuteCommandRequest request;
        request.context = veyra::platform::rpc::ClientContextId(phContext);
        request.cmd = cmd;
        request.llValue = llValue;
        if (const RPC_STATUS refused = Text(pwszClient, request.client); refused != RPC_S_OK) {
            return refused;
        }
        if (const RPC_STATUS refused = Text(msg, request.msg); refused != RPC_S_OK) {
            return refused;
        }
        WireWriter out;
        Encode(request, out);
        ClientReply reply;
        RPC_STATUS result = veyra::platform::rpc::CallInContext(
            phContext, kClientSpec, veyra::rpc::kExecuteCommand, out.Data(), reply);
        veyra::rpc::ExecuteCommandReply answer;
        if (result == RPC_S_OK) {
            result = Read(reply, answer);
        }
        if (result != RPC_S_OK) {
            return result;
        }
        WCHAR* text = nullptr;
        if (answer.hasReply) {
            // The server's array already counts its terminator: a reply of "ok" arrives as 3
            // characters, and 4 are allocated here. The block passes to the caller, to be released
            // with MIDL_user_free.
            text =
                static_cast<WCHAR*>(MIDL_user_allocate((answer.reply.size() + 1) * sizeof(WCHAR)));
            if (text == nullptr) {
                return RPC_S_OUT_OF_MEMORY;
            }
            std::memcpy(text, answer.reply.data(), answer.reply.size() * sizeof(WCHAR));
            // A terminator beyond the array, for callers that read it as a string.
            text[answer.reply.size()] = u'\0';
        }
        *pcchOut = answer.cchOut;
        *ppwszOut = text;
        *status = answer.status;
        return RPC_S_OK;
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    }
}

}  // namespace Tavrel::Veyra::RpcClient
