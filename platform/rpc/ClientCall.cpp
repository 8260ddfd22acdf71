/*
 * Sends a client's calls and keeps the client side of context handles. A call starts from a
 * binding, which connects when it has no live connection, or from a context handle, which holds a
 * reference to the connection it belongs to; both paths end in Send, which leaves the connection
 * in the reply. UpdateClientContext takes such a connection together with an id, so that later
 * calls on the handle go to the server that knows the id. Failures, running out of memory
 * included, come back as status codes.
 */
#include "platform/rpc/ClientCall.h"

#include "platform/rpc/Binding.h"
#include "platform/rpc/ClientConnection.h"
#include "platform/rpc/EndpointSocket.h"
#include "platform/rpc/Message.h"
#include "platform/rpc/Wire.h"

#include <unistd.h>

#include <new>

namespace veyra::platform::rpc {
namespace {

constexpr std::uint32_t kContextMagic = 0x54584e43;  // "CNXT"

struct ClientContext {
    std::uint32_t magic;
    std::shared_ptr<ClientConnection> connection;
    std::uint64_t id;
};

// The handle is told by its magic number, which is read through the pointer, so a non-null
// argument must point at readable memory. Callers turn the null result into the error that suits
// them.
ClientContext* AsContext(void* context)
{
    auto* client = static_cast<ClientContext*>(context);
    return client != nullptr && client->magic == kContextMagic ? client : nullptr;
}

RPC_STATUS Send(const std::shared_ptr<ClientConnection>& connection, const InterfaceSpec& spec,
                std::uint16_t procedure, const std::vector<std::uint8_t>& parameters,
                ClientReply& reply)
{
    // The header counts towards the limit too. The server would refuse a longer request as
    // malformed, so it fails here before it takes a call id.
    if (parameters.size() > kMaxMessageBytes - kRequestHeaderBytes) {
        return RPC_X_BAD_STUB_DATA;
    }
    reply.connection = connection;
    return connection->Call(
        [&](std::uint32_t callId) {
            return EncodeRequest(
                {callId, procedure, spec.id, static_cast<std::uint32_t>(parameters.size())},
                parameters);
        },
        reply.payload);
}

// The binding's connection, made now when it has none or lost the one it had.
RPC_STATUS Connected(ClientBinding& binding, std::shared_ptr<ClientConnection>& connection)
{
    // Held while connecting, so that threads making the first call together share one connection:
    // the first connects, the others wait and then find it.
    const std::lock_guard lock(binding.mutex);
    // Replacing a lost connection does not pull it from under calls still using it, since each
    // holds its own reference.
    if (binding.connection == nullptr || binding.connection->Lost()) {
        int socket = -1;
        const RPC_STATUS status = ConnectEndpoint(EndpointFileName(binding.parts.endpoint), socket);
        if (status != RPC_S_OK) {
            return status;
        }
        // The socket belongs to the connection only once that is fully constructed. If allocation
        // fails before then, no destructor closes the socket, so it is closed here.
        try {
            binding.connection = std::make_shared<ClientConnection>(socket);
        } catch (...) {
            ::close(socket);
            return RPC_S_OUT_OF_RESOURCES;
        }
    }
    connection = binding.connection;
    return RPC_S_OK;
}

}  // namespace

RPC_STATUS CallOverBinding(RPC_BINDING_HANDLE binding, const InterfaceSpec& spec,
                           std::uint16_t procedure, const std::vector<std::uint8_t>& parameters,
                           ClientReply& reply)
{
    BindingObject* object = AsBinding(binding);
    if (object == nullptr) {
        return RPC_S_INVALID_BINDING;
    }
    // The cast to ClientBinding below is valid only for this kind.
    if (object->kind != BindingKind::Client) {
        return RPC_S_WRONG_KIND_OF_BINDING;
    }
    try {
        std::shared_ptr<ClientConnection> connection;
        const RPC_STATUS status = Connected(static_cast<ClientBinding&>(*object), connection);
        if (status != RPC_S_OK) {
            return status;
        }
        return Send(connection, spec, procedure, parameters, reply);
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    }
}

RPC_STATUS CallInContext(void* context, const InterfaceSpec& spec, std::uint16_t procedure,
                         const std::vector<std::uint8_t>& parameters, ClientReply& reply)
{
    if (context == nullptr) {
        return RPC_X_SS_IN_NULL_CONTEXT;
    }
    const ClientContext* client = AsContext(context);
    if (client == nullptr) {
        return RPC_X_SS_CONTEXT_MISMATCH;
    }
    try {
        // Held by the call itself, so that it does not depend on the handle
        // once it is under way.
        const std::shared_ptr<ClientConnection> connection = client->connection;
        return Send(connection, spec, procedure, parameters, reply);
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    }
}

std::uint64_t ClientContextId(void* context)
{
    const ClientContext* client = AsContext(context);
    // 0 is free to mean no context, because the server numbers its contexts from 1.
    return client == nullptr ? 0 : client->id;
}

// With a null handle, id 7 allocates a new one. If a later reply carries 7 again, the same object
// is refreshed, so the caller's pointer keeps its value; id 0 frees it and sets the pointer to
// null.
RPC_STATUS UpdateClientContext(void*& context, std::uint64_t id,
                               const std::shared_ptr<ClientConnection>& connection)
{
    ClientContext* client = AsContext(context);
    if (id == 0) {
        delete client;
        context = nullptr;
        return RPC_S_OK;
    }
    if (client != nullptr) {
        client->id = id;
        client->connection = connection;
        return RPC_S_OK;
    }
    context = new (std::nothrow) ClientContext{kContextMagic, connection, id};
    return context == nullptr ? RPC_S_OUT_OF_MEMORY : RPC_S_OK;
}

}  // namespace veyra::platform::rpc

// Frees the client's side only and sends nothing. The server runs its context down when the
// connection ends, at the latest when the last binding, handle or call sharing it lets go. A
// handle that is already null succeeds, so a repeated call on the same variable does no harm.
extern "C" RPC_STATUS RpcSsDestroyClientContext(void** ContextHandle)
{
    using namespace veyra::platform::rpc;
    if (ContextHandle == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    if (*ContextHandle == nullptr) {
        return RPC_S_OK;
    }
    ClientContext* client = AsContext(*ContextHandle);
    if (client == nullptr) {
        return RPC_X_SS_CONTEXT_MISMATCH;
    }
    delete client;
    *ContextHandle = nullptr;
    return RPC_S_OK;
}
