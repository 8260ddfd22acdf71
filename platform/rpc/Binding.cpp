/*
 * Turns binding handles into objects and back, and makes, prints and frees bindings. A handle is
 * the plain address of a BindingObject, and AsBinding recognises it by the kind stored there
 * before the functions here use it. Making a client binding only checks and stores its parts; no
 * connection is opened here.
 */
#include "platform/rpc/Binding.h"

#include "platform/rpc/ClientConnection.h"
#include "platform/rpc/EndpointSocket.h"
#include "platform/rpc/StringBinding.h"

#include <new>
#include <string_view>

namespace veyra::platform::rpc {

BindingObject* AsBinding(RPC_BINDING_HANDLE handle)
{
    // Handles must be made with AsHandle, which converts from BindingObject*, the same type this
    // cast goes back to.
    auto* binding = static_cast<BindingObject*>(handle);
    if (binding == nullptr) {
        return nullptr;
    }
    // The kind is read from memory and may hold a value outside the enumeration, which ends in
    // null below.
    switch (binding->kind) {
        case BindingKind::Client:
        case BindingKind::Server:
        case BindingKind::Call:
            return binding;
    }
    return nullptr;
}

}  // namespace veyra::platform::rpc

using namespace veyra::platform::rpc;

extern "C" RPC_STATUS RpcBindingToStringBindingW(RPC_BINDING_HANDLE Binding,
                                                 RPC_WSTR* StringBinding)
{
    const BindingObject* binding = AsBinding(Binding);
    if (binding == nullptr) {
        return RPC_S_INVALID_BINDING;
    }
    if (StringBinding == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    try {
        *StringBinding = NewRpcString(ComposeStringBinding(binding->parts));
    } catch (const std::bad_alloc&) {
        *StringBinding = nullptr;
    }
    return *StringBinding == nullptr ? RPC_S_OUT_OF_MEMORY : RPC_S_OK;
}

extern "C" RPC_STATUS RpcBindingFromStringBindingW(RPC_WSTR StringBinding,
                                                   RPC_BINDING_HANDLE* Binding)
{
    if (Binding == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    *Binding = nullptr;
    if (StringBinding == nullptr) {
        return RPC_S_INVALID_STRING_BINDING;
    }
    try {
        // Parsing stays inside the try because no exception may cross the C interface. The
        // caller's handle is already null by then and remains so on each failure.
        std::optional<BindingParts> parts = ParseStringBinding(StringBinding);
        if (!parts) {
            return RPC_S_INVALID_STRING_BINDING;
        }
        if (parts->protocolSequence != kLocalProtocolSequence) {
            return RPC_S_PROTSEQ_NOT_SUPPORTED;
        }
        // Local endpoints are named, never found through an endpoint mapper.
        if (EndpointFileName(parts->endpoint).empty()) {
            return RPC_S_INVALID_ENDPOINT_FORMAT;
        }
        *Binding = AsHandle(new ClientBinding(std::move(*parts)));
        return RPC_S_OK;
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    }
}

extern "C" RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* Binding)
{
    if (Binding == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    BindingObject* binding = AsBinding(*Binding);
    if (binding == nullptr) {
        return RPC_S_INVALID_BINDING;
    }
    // BindingObject has no virtual destructor, so a client binding must be deleted as its own type
    // to release its connection. A server binding is deleted as a plain BindingObject and must
    // have been created as one.
    switch (binding->kind) {
        case BindingKind::Client:
            delete static_cast<ClientBinding*>(binding);
            break;
        case BindingKind::Server:
            delete binding;
            break;
        case BindingKind::Call:
            // A call's binding cannot be freed through this function, and the caller's handle is
            // left as it was.
            return RPC_S_WRONG_KIND_OF_BINDING;
    }
    *Binding = nullptr;
    return RPC_S_OK;
}
