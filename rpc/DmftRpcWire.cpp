/*
 * Turns the requests and replies of the three procedures into bytes and back. Each Encode writes
 * its fields unchecked, and the matching Decode reads them in the same order, so a field added or
 * moved in one must be added or moved in the other. A Decode stops at the first field that is
 * missing or out of limits and may leave the message partly filled; its contents count only after
 * RPC_S_OK.
 */
#include "rpc/DmftRpcWire.h"

namespace veyra::rpc {
namespace {

using platform::rpc::WireReader;
using platform::rpc::WireWriter;

// Each Decode ends here, so a message is not accepted merely because its fields could be read.
RPC_STATUS Whole(const WireReader& in)
{
    return in.Complete() ? RPC_S_OK : RPC_X_BAD_STUB_DATA;
}

}  // namespace

void Encode(const RemoteOpenRequest& message, WireWriter& out)
{
    out.String(message.client);
    out.I32(message.cchBuffer);
}

void Encode(const RemoteOpenReply& message, WireWriter& out)
{
    out.U32(static_cast<std::uint32_t>(message.buffer.size()));
    out.Units(message.buffer);
    out.U64(message.context);
}

void Encode(const RemoteCloseMessage& message, WireWriter& out)
{
    out.U64(message.context);
}

void Encode(const ExecuteCommandRequest& message, WireWriter& out)
{
    out.U64(message.context);
    out.String(message.client);
    out.I32(message.cmd);
    out.String(message.msg);
    out.I64(message.llValue);
}

void Encode(const ExecuteCommandReply& message, WireWriter& out)
{
    out.I32(message.cchOut);
    // Presence is written as 1 or 0, and an absent array puts neither count nor characters on the
    // wire.
    out.U32(message.hasReply ? 1 : 0);
    if (message.hasReply) {
        out.U32(static_cast<std::uint32_t>(message.reply.size()));
        out.Units(message.reply);
    }
    out.I32(message.status);
}

RPC_STATUS Decode(WireReader& in, RemoteOpenRequest& message)
{
    if (!in.String(message.client, kMaxTextUnits) || !in.I32(message.cchBuffer)) {
        return RPC_X_BAD_STUB_DATA;
    }
    // A capacity of -1 or 2049 could be read but is not allowed, so it gets its own status, ahead
    // of the check for a complete message.
    if (message.cchBuffer < kRemoteOpenMinBuffer || message.cchBuffer > kRemoteOpenMaxBuffer) {
        return RPC_S_INVALID_BOUND;
    }
    return Whole(in);
}

RPC_STATUS Decode(WireReader& in, RemoteOpenReply& message)
{
    std::uint32_t count = 0;
    if (!in.U32(count) || count > static_cast<std::uint32_t>(kRemoteOpenMaxBuffer) ||
        !in.Units(message.buffer, count, kRemoteOpenMaxBuffer) || !in.U64(message.context)) {
        return RPC_X_BAD_STUB_DATA;
    }
    return Whole(in);
}

RPC_STATUS Decode(WireReader& in, RemoteCloseMessage& message)
{
    if (!in.U64(message.context)) {
        return RPC_X_BAD_STUB_DATA;
    }
    return Whole(in);
}

RPC_STATUS Decode(WireReader& in, ExecuteCommandRequest& message)
{
    if (!in.U64(message.context) || !in.String(message.client, kMaxTextUnits) ||
        !in.I32(message.cmd) || !in.String(message.msg, kMaxTextUnits) ||
        !in.I64(message.llValue)) {
        return RPC_X_BAD_STUB_DATA;
    }
    return Whole(in);
}

RPC_STATUS Decode(WireReader& in, ExecuteCommandReply& message)
{
    std::uint32_t present = 0;
    // A presence value other than 0 or 1 is refused instead of being taken as true.
    if (!in.I32(message.cchOut) || !in.U32(present) || present > 1) {
        return RPC_X_BAD_STUB_DATA;
    }
    message.hasReply = present == 1;
    if (message.hasReply) {
        std::uint32_t count = 0;
        // The array's size is the length the reply claims.
        if (!in.U32(count) || message.cchOut < 0 ||
            count != static_cast<std::uint32_t>(message.cchOut) ||
            !in.Units(message.reply, count, kMaxTextUnits + 1)) {
            return RPC_X_BAD_STUB_DATA;
        }
    }
    if (!in.I32(message.status)) {
        return RPC_X_BAD_STUB_DATA;
    }
    return Whole(in);
}

}  // namespace veyra::rpc
