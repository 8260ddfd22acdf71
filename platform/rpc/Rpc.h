#pragma once
// The RPC runtime: local (ncalrpc) endpoints, interface registration,
// listening, binding handles and string bindings, for servers and clients.
//
// An ncalrpc endpoint is a socket file named after the endpoint in the
// folder "rpc" of the platform prefix (platform/prefix/Prefix.h), so that each
// prefix is a machine of its own. Calls run on the runtime's own threads.

#include "platform/com/Guid.h"
#include "platform/com/WinTypes.h"
#include "platform/rpc/RpcStatus.h"

using RPC_WSTR = WCHAR*;
using RPC_BINDING_HANDLE = void*;
using handle_t = RPC_BINDING_HANDLE;
// Points at the interface's description (platform/rpc/Interface.h).
using RPC_IF_HANDLE = void*;
using RPC_MGR_EPV = void;
using UUID = GUID;

// The interface security callback: RPC_S_OK admits the call, anything else
// refuses it and reaches the client as the call's status. Context is the
// call's client binding handle.
using RPC_IF_CALLBACK_FN = RPC_STATUS(RPC_IF_HANDLE InterfaceUuid, void* Context);

// Flags of RpcServerRegisterIf3.
constexpr unsigned int RPC_IF_AUTOLISTEN = 0x0001;
constexpr unsigned int RPC_IF_OLE = 0x0002;
constexpr unsigned int RPC_IF_ALLOW_UNKNOWN_AUTHORITY = 0x0004;
constexpr unsigned int RPC_IF_ALLOW_SECURE_ONLY = 0x0008;
constexpr unsigned int RPC_IF_ALLOW_CALLBACKS_WITH_NO_AUTH = 0x0010;
constexpr unsigned int RPC_IF_ALLOW_LOCAL_ONLY = 0x0020;
constexpr unsigned int RPC_IF_SEC_NO_CACHE = 0x0040;

constexpr unsigned int RPC_C_LISTEN_MAX_CALLS_DEFAULT = 1234;
constexpr unsigned int RPC_C_PROTSEQ_MAX_REQS_DEFAULT = 10;

extern "C" {

// Server side.

// Binds the protocol sequence "ncalrpc" to an endpoint of this prefix. The
// security descriptor (platform/security/SecurityDescriptor.h) decides the
// socket file's mode: one that lets Everyone in opens it to every local user,
// any other (or none) to its owner only. MaxCalls is ignored, as the platform
// ignores it for local endpoints. A socket file left by a process that has
// ended is taken over; an endpoint that another live process serves gives
// RPC_S_DUPLICATE_ENDPOINT; binding an endpoint this process already serves
// succeeds and changes nothing. RPC_S_PROTSEQ_NOT_SUPPORTED for another
// protocol sequence, RPC_S_INVALID_ENDPOINT_FORMAT for a name that cannot be a
// file name (empty, with a slash, a backslash or a control character, starting
// with a dot, or too long), RPC_S_CANT_CREATE_ENDPOINT when the socket cannot
// be made.
RPC_STATUS RpcServerUseProtseqEpW(RPC_WSTR Protseq, unsigned int MaxCalls, RPC_WSTR Endpoint,
                                  void* SecurityDescriptor);

// Registers an interface for this process's endpoints. Manager types and entry
// point vectors other than null are not supported (RPC_S_UNKNOWN_MGR_TYPE).
// MaxCalls caps the interface's calls at once; further calls are refused with
// RPC_S_SERVER_TOO_BUSY. The callback runs before every call, on the call's
// thread. A security descriptor that does not let Everyone in admits only
// callers of this process's user (others get RPC_S_ACCESS_DENIED). With
// RPC_IF_AUTOLISTEN the interface is served from now on, listening or not.
// Registering an interface that is registered already gives
// RPC_S_TYPE_ALREADY_REGISTERED and keeps the first registration.
RPC_STATUS RpcServerRegisterIf3(RPC_IF_HANDLE IfSpec, UUID* MgrTypeUuid, RPC_MGR_EPV* MgrEpv,
                                unsigned int Flags, unsigned int MaxCalls, unsigned int MaxRpcSize,
                                RPC_IF_CALLBACK_FN* IfCallback, void* SecurityDescriptor);

// Starts serving the interfaces registered without RPC_IF_AUTOLISTEN, with at
// most MaxCalls calls at once. With DontWait 0 it returns once listening has
// been stopped, as RpcMgmtWaitServerListen does. RPC_S_ALREADY_LISTENING,
// RPC_S_NO_PROTSEQS_REGISTERED (no endpoint bound), RPC_S_MAX_CALLS_TOO_SMALL.
RPC_STATUS RpcServerListen(unsigned int MinimumCallThreads, unsigned int MaxCalls,
                           unsigned int DontWait);

// Waits until RpcMgmtStopServerListening has been called and the calls that
// listening admitted have ended; RPC_S_NOT_LISTENING at once when the process
// is not listening.
RPC_STATUS RpcMgmtWaitServerListen(void);

// Stops listening (Binding must be null: this process). Interfaces registered
// with RPC_IF_AUTOLISTEN are served on until they are unregistered.
// RPC_S_NOT_LISTENING when the process is not listening.
RPC_STATUS RpcMgmtStopServerListening(RPC_BINDING_HANDLE Binding);

// Unregisters an interface (null: every interface); with
// WaitForCallsToComplete, waits for its calls that are running.
// RPC_S_UNKNOWN_IF when it is not registered.
RPC_STATUS RpcServerUnregisterIf(RPC_IF_HANDLE IfSpec, UUID* MgrTypeUuid,
                                 unsigned int WaitForCallsToComplete);

// The server binding handle of the call that the calling thread serves: the
// endpoint the call arrived on. The caller frees it with RpcBindingFree.
// RPC_S_NO_CALL_ACTIVE outside a call.
RPC_STATUS RpcServerInqBindingHandle(RPC_BINDING_HANDLE* Binding);

// String bindings: "[ObjectUuid@]ncalrpc:[NetworkAddress][[Endpoint[,Options]]]".

// The string form of a binding, freed with RpcStringFreeW.
RPC_STATUS RpcBindingToStringBindingW(RPC_BINDING_HANDLE Binding, RPC_WSTR* StringBinding);

// Splits a string binding into the parts asked for (null: not wanted), each
// freed with RpcStringFreeW; an absent part is an empty string.
// RPC_S_INVALID_STRING_BINDING for text that is not one.
RPC_STATUS RpcStringBindingParseW(RPC_WSTR StringBinding, RPC_WSTR* ObjUuid, RPC_WSTR* Protseq,
                                  RPC_WSTR* NetworkAddr, RPC_WSTR* Endpoint,
                                  RPC_WSTR* NetworkOptions);

// Joins the parts (null or empty: absent) into a string binding, freed with
// RpcStringFreeW.
RPC_STATUS RpcStringBindingComposeW(RPC_WSTR ObjUuid, RPC_WSTR ProtSeq, RPC_WSTR NetworkAddr,
                                    RPC_WSTR Endpoint, RPC_WSTR Options, RPC_WSTR* StringBinding);

// Client side: a binding to an ncalrpc endpoint of this prefix, freed with
// RpcBindingFree. Nothing is connected yet: the first call connects, and a
// server that is not there gives that call RPC_S_SERVER_UNAVAILABLE.
// RPC_S_PROTSEQ_NOT_SUPPORTED for another protocol sequence,
// RPC_S_INVALID_ENDPOINT_FORMAT for a missing or unusable endpoint.
RPC_STATUS RpcBindingFromStringBindingW(RPC_WSTR StringBinding, RPC_BINDING_HANDLE* Binding);

// Frees a string and sets it to null.
RPC_STATUS RpcStringFreeW(RPC_WSTR* String);

// Frees a client or server binding handle and sets it to null; a client
// binding's connection closes once no context handle uses it.
// RPC_S_WRONG_KIND_OF_BINDING for a call's own binding, which the runtime keeps.
RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* Binding);

// Forgets a client context handle without telling the server (whose rundown
// then runs when the connection ends) and sets it to null.
RPC_STATUS RpcSsDestroyClientContext(void** ContextHandle);
}
