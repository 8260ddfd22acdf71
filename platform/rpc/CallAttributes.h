#pragma once
// RpcServerInqCallAttributesW: what the runtime knows of the call that a
// thread serves, the client's process id among it.

#include "platform/com/Guid.h"
#include "platform/com/WinTypes.h"
#include "platform/rpc/Rpc.h"

enum RpcCallType { rctInvalid = 0, rctNormal, rctTraining, rctGuaranteed };
enum RpcCallClientLocality {
    rcclInvalid = 0,
    rcclLocal,
    rcclRemote,
    rcclClientUnknownLocality,
};

struct RPC_CALL_LOCAL_ADDRESS_V1 {
    unsigned int Version;
    void* Buffer;
    ULONG BufferSize;
    int AddressFormat;
};

struct RPC_CALL_ATTRIBUTES_V2_W {
    unsigned int Version;
    ULONG Flags;
    ULONG ServerPrincipalNameBufferLength;
    WCHAR* ServerPrincipalName;
    ULONG ClientPrincipalNameBufferLength;
    WCHAR* ClientPrincipalName;
    ULONG AuthenticationLevel;
    ULONG AuthenticationService;
    BOOL NullSession;
    BOOL KernelModeCaller;
    ULONG ProtocolSequence;
    RpcCallClientLocality IsClientLocal;
    HANDLE ClientPID;
    ULONG CallStatus;
    RpcCallType CallType;
    RPC_CALL_LOCAL_ADDRESS_V1* CallLocalAddress;
    USHORT OpNum;
    UUID InterfaceUuid;
};

struct RPC_CALL_ATTRIBUTES_V3_W {
    unsigned int Version;
    ULONG Flags;
    ULONG ServerPrincipalNameBufferLength;
    WCHAR* ServerPrincipalName;
    ULONG ClientPrincipalNameBufferLength;
    WCHAR* ClientPrincipalName;
    ULONG AuthenticationLevel;
    ULONG AuthenticationService;
    BOOL NullSession;
    BOOL KernelModeCaller;
    ULONG ProtocolSequence;
    RpcCallClientLocality IsClientLocal;
    HANDLE ClientPID;
    ULONG CallStatus;
    RpcCallType CallType;
    RPC_CALL_LOCAL_ADDRESS_V1* CallLocalAddress;
    USHORT OpNum;
    UUID InterfaceUuid;
    ULONG ClientIdentifierBufferLength;
    unsigned char* ClientIdentifier;
};

constexpr unsigned int RPC_CALL_ATTRIBUTES_VERSION = 3;

// Flags: what to fill beyond the fields every query gets.
constexpr ULONG RPC_QUERY_SERVER_PRINCIPAL_NAME = 0x02;
constexpr ULONG RPC_QUERY_CLIENT_PRINCIPAL_NAME = 0x04;
constexpr ULONG RPC_QUERY_CALL_LOCAL_ADDRESS = 0x08;
constexpr ULONG RPC_QUERY_CLIENT_PID = 0x10;
constexpr ULONG RPC_QUERY_IS_CLIENT_LOCAL = 0x20;
constexpr ULONG RPC_QUERY_NO_AUTH_REQUIRED = 0x40;

constexpr ULONG RPC_PROTSEQ_LRPC = 3;
constexpr ULONG RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;
constexpr ULONG RPC_C_AUTHN_WINNT = 10;

extern "C" {
// Fills a version 2 or 3 attributes structure for the call that the calling
// thread serves (ClientBinding null, or that call's binding handle). Every
// query gets the protocol sequence (ncalrpc), the locality (local), the call
// type, the procedure number and the interface; RPC_QUERY_CLIENT_PID adds the
// client's process id as the kernel gave it when the client connected. The
// principal names and the local address are not kept: asking for them gives
// empty names (length 0) and no address. Local calls are authenticated by the
// kernel, so the level is packet privacy. RPC_S_NO_CALL_ACTIVE outside a call,
// RPC_S_INVALID_BINDING for the binding of another call, RPC_S_INVALID_ARG for
// a null structure or another version.
RPC_STATUS RpcServerInqCallAttributesW(RPC_BINDING_HANDLE ClientBinding, void* RpcCallAttributes);
}
