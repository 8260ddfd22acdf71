// The server functions of Rpc.h and the call attributes, over the server runtime.

#include "platform/rpc/CallAttributes.h"
#include "platform/rpc/CurrentCall.h"
#include "platform/rpc/Rpc.h"
#include "platform/rpc/ServerRuntime.h"

#include <new>

using veyra::platform::rpc::BindingKind;
using veyra::platform::rpc::BindingObject;
using veyra::platform::rpc::CurrentCallOfThread;
using veyra::platform::rpc::InterfaceSpec;
using veyra::platform::rpc::ServerRuntime;

extern "C" RPC_STATUS RpcServerUseProtseqEpW(RPC_WSTR Protseq, unsigned int /*MaxCalls*/,
                                             RPC_WSTR Endpoint, void* SecurityDescriptor)
{
    return ServerRuntime::Instance().UseEndpoint(Protseq, Endpoint, SecurityDescriptor);
}

extern "C" RPC_STATUS RpcServerRegisterIf3(RPC_IF_HANDLE IfSpec, UUID* MgrTypeUuid,
                                           RPC_MGR_EPV* MgrEpv, unsigned int Flags,
                                           unsigned int MaxCalls, unsigned int /*MaxRpcSize*/,
                                           RPC_IF_CALLBACK_FN* IfCallback, void* SecurityDescriptor)
{
    // GUID_NULL counts the same as a null pointer: both mean that no manager type was asked for. A
    // pointer to another UUID, or an entry point vector, is refused before the runtime is touched.
    if ((MgrTypeUuid != nullptr && *MgrTypeUuid != GUID_NULL) || MgrEpv != nullptr) {
        return RPC_S_UNKNOWN_MGR_TYPE;
    }
    return ServerRuntime::Instance().Register(static_cast<const InterfaceSpec*>(IfSpec), Flags,
                                              MaxCalls, IfCallback, SecurityDescriptor);
}

extern "C" RPC_STATUS RpcServerListen(unsigned int MinimumCallThreads, unsigned int MaxCalls,
                                      unsigned int DontWait)
{
    // The runtime takes the opposite sense: DontWait 0 becomes true for its wait parameter, so
    // this call then blocks until listening stops.
    return ServerRuntime::Instance().Listen(MinimumCallThreads, MaxCalls, DontWait == 0);
}

extern "C" RPC_STATUS RpcMgmtWaitServerListen(void)
{
    return ServerRuntime::Instance().WaitListening();
}

extern "C" RPC_STATUS RpcMgmtStopServerListening(RPC_BINDING_HANDLE Binding)
{
    // Another process's server is out of reach here.
    if (Binding != nullptr) {
        return RPC_S_WRONG_KIND_OF_BINDING;
    }
    return ServerRuntime::Instance().StopListening();
}

extern "C" RPC_STATUS RpcServerUnregisterIf(RPC_IF_HANDLE IfSpec, UUID* MgrTypeUuid,
                                            unsigned int WaitForCallsToComplete)
{
    // The same rule as at registration, so a call that could not have registered anything cannot
    // unregister anything either.
    if (MgrTypeUuid != nullptr && *MgrTypeUuid != GUID_NULL) {
        return RPC_S_UNKNOWN_MGR_TYPE;
    }
    return ServerRuntime::Instance().Unregister(static_cast<const InterfaceSpec*>(IfSpec),
                                                WaitForCallsToComplete != 0);
}

extern "C" RPC_STATUS RpcServerInqBindingHandle(RPC_BINDING_HANDLE* Binding)
{
    if (Binding == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    // The current call is kept per thread, so a thread that the procedure started itself gets
    // RPC_S_NO_CALL_ACTIVE here.
    const auto* call = CurrentCallOfThread();
    if (call == nullptr) {
        return RPC_S_NO_CALL_ACTIVE;
    }
    // A new object for each request, because the caller frees it with RpcBindingFree, which
    // refuses the call's own binding. Only the parts come from that binding; the kind is Server
    // instead.
    auto* server =
        new (std::nothrow) BindingObject(BindingKind::Server, call->state->binding.parts);
    if (server == nullptr) {
        return RPC_S_OUT_OF_MEMORY;
    }
    *Binding = veyra::platform::rpc::AsHandle(server);
    return RPC_S_OK;
}

// Null outside a call. The credentials are those of the connection that the current call came in
// on, so the pointer must not be kept once the call has ended.
const RpcCallerCredentials* RpcCurrentCaller() noexcept
{
    const auto* call = CurrentCallOfThread();
    return call == nullptr ? nullptr : call->caller;
}

namespace {

// A template because the version 2 and version 3 structures are separate types that share these
// member names. The caller's Flags are read and left as they are; what only version 3 has is set
// by the caller of this function.
template <class Attributes>
void Fill(Attributes& attributes, const veyra::platform::rpc::CurrentCall& call)
{
    // Zero lengths tell the caller that no principal names are returned; the name buffers
    // themselves are not written.
    attributes.ServerPrincipalNameBufferLength = 0;
    attributes.ClientPrincipalNameBufferLength = 0;
    attributes.AuthenticationLevel = RPC_C_AUTHN_LEVEL_PKT_PRIVACY;
    attributes.AuthenticationService = RPC_C_AUTHN_WINNT;
    attributes.NullSession = FALSE;
    attributes.KernelModeCaller = FALSE;
    attributes.ProtocolSequence = RPC_PROTSEQ_LRPC;
    attributes.IsClientLocal = rcclLocal;
    // The process id is filled in only on request; without the flag ClientPID keeps what the
    // caller had in it.
    if ((attributes.Flags & RPC_QUERY_CLIENT_PID) != 0) {
        attributes.ClientPID = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(call.caller->pid));
    }
    attributes.CallStatus = 0;
    attributes.CallType = rctNormal;
    attributes.CallLocalAddress = nullptr;
    // Procedure number and interface UUID come from the request's header, which Admit has already
    // matched with a registered interface.
    attributes.OpNum = call.state->header.procedure;
    attributes.InterfaceUuid = call.state->header.interfaceId.uuid;
}

}  // namespace

extern "C" RPC_STATUS RpcServerInqCallAttributesW(RPC_BINDING_HANDLE ClientBinding,
                                                  void* RpcCallAttributes)
{
    if (RpcCallAttributes == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    const auto* call = CurrentCallOfThread();
    if (call == nullptr) {
        return RPC_S_NO_CALL_ACTIVE;
    }
    // Null stands for the current call. Any other handle must be this very call's binding, so one
    // obtained from RpcServerInqBindingHandle, which is a separate object, is refused.
    if (ClientBinding != nullptr && ClientBinding != AsHandle(&call->state->binding)) {
        return RPC_S_INVALID_BINDING;
    }
    // Both versions begin with the version number.
    const unsigned int version = *static_cast<const unsigned int*>(RpcCallAttributes);
    // The version decides which structure the untyped pointer is taken for, and so how far memory
    // is written. It has to be set by the caller beforehand.
    if (version == 3) {
        auto& attributes = *static_cast<RPC_CALL_ATTRIBUTES_V3_W*>(RpcCallAttributes);
        Fill(attributes, *call);
        // The client identifier is not supplied, which the zero length says.
        attributes.ClientIdentifierBufferLength = 0;
        return RPC_S_OK;
    }
    if (version == 2) {
        Fill(*static_cast<RPC_CALL_ATTRIBUTES_V2_W*>(RpcCallAttributes), *call);
        return RPC_S_OK;
    }
    // A version other than 2 or 3 leaves the structure untouched.
    return RPC_S_INVALID_ARG;
}
