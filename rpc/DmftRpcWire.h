#pragma once
// The marshalling of DmftRpc, written by hand and shared by the server's stubs
// and the client's: each procedure's parameters and results in a fixed order,
// texts as counted UTF-16 strings of at most kMaxTextUnits units. The decoders
// refuse, before anything reaches a procedure, what the interface does not
// allow: a buffer capacity outside 0 to 2048 (RPC_S_INVALID_BOUND) and bytes
// that are no well-formed message (RPC_X_BAD_STUB_DATA).

#include "platform/rpc/Interface.h"
#include "platform/rpc/Wire.h"
#include "veyra/DmftRpc.h"

#include <cstdint>
#include <string>

namespace veyra::rpc {

inline constexpr std::uint32_t kMaxTextUnits = 16 * 1024;

// Procedure numbers, in the interface's order.
enum DmftRpcProcedure : std::uint16_t {
    kRemoteOpen = 0,
    kRemoteClose = 1,
    kExecuteCommand = 2,
    kDmftRpcProcedureCount = 3,
};

inline constexpr platform::rpc::InterfaceId kDmftRpcId{kDmftRpcInterfaceId, kDmftRpcMajorVersion,
                                                       kDmftRpcMinorVersion};

struct RemoteOpenRequest {
    std::u16string client;
    std::int32_t cchBuffer = 0;
};
struct RemoteOpenReply {
    // Exactly cchBuffer characters.
    std::u16string buffer;
    std::uint64_t context = 0;
};

// RemoteClose sends the context and gets it back, 0 once closed.
struct RemoteCloseMessage {
    std::uint64_t context = 0;
};

struct ExecuteCommandRequest {
    std::uint64_t context = 0;
    std::u16string client;
    std::int32_t cmd = 0;
    std::u16string msg;
    std::int64_t llValue = 0;
};
struct ExecuteCommandReply {
    std::int32_t cchOut = 0;
    // The reply array, absent for a null reply; cchOut characters when present.
    bool hasReply = false;
    std::u16string reply;
    std::int32_t status = 0;
};

void Encode(const RemoteOpenRequest& message, platform::rpc::WireWriter& out);
void Encode(const RemoteOpenReply& message, platform::rpc::WireWriter& out);
void Encode(const RemoteCloseMessage& message, platform::rpc::WireWriter& out);
void Encode(const ExecuteCommandRequest& message, platform::rpc::WireWriter& out);
void Encode(const ExecuteCommandReply& message, platform::rpc::WireWriter& out);

// Each reads a whole message: RPC_S_OK, or the status that refuses it.
RPC_STATUS Decode(platform::rpc::WireReader& in, RemoteOpenRequest& message);
RPC_STATUS Decode(platform::rpc::WireReader& in, RemoteOpenReply& message);
RPC_STATUS Decode(platform::rpc::WireReader& in, RemoteCloseMessage& message);
RPC_STATUS Decode(platform::rpc::WireReader& in, ExecuteCommandRequest& message);
RPC_STATUS Decode(platform::rpc::WireReader& in, ExecuteCommandReply& message);

}  // namespace veyra::rpc
