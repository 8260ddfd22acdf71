#pragma once
// The objects behind binding handles: a client's binding to an endpoint, a
// server binding from RpcServerInqBindingHandle, and the binding the runtime
// gives each call (the procedures' explicit handle and the security
// callback's context).

#include "platform/rpc/Rpc.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace veyra::platform::rpc {

class ClientConnection;

enum class BindingKind : std::uint32_t {
    Client = 0x544e4c43,  // "CLNT"
    Server = 0x52565253,  // "SRVR"
    Call = 0x4c4c4143,    // "CALL"
};

struct BindingParts {
    std::u16string objectUuid;
    std::u16string protocolSequence;
    std::u16string networkAddress;
    std::u16string endpoint;
    std::u16string options;
};

struct BindingObject {
    BindingObject(BindingKind k, BindingParts p) : kind(k), parts(std::move(p)) {}
    BindingKind kind;
    BindingParts parts;
};

struct ClientBinding : BindingObject {
    explicit ClientBinding(BindingParts p) : BindingObject(BindingKind::Client, std::move(p)) {}
    std::mutex mutex;
    // Made at the first call and again after the server went away.
    std::shared_ptr<ClientConnection> connection;
};

// The object behind a handle, or null when the handle is null or not one.
BindingObject* AsBinding(RPC_BINDING_HANDLE handle);

inline RPC_BINDING_HANDLE AsHandle(BindingObject* binding)
{
    return static_cast<void*>(binding);
}

}  // namespace veyra::platform::rpc
