// libFuzzer target for the messages of the control interface, as the server
// and the client read them: any datagram is either refused or read into
// values within the interface's bounds, and what was read reads back the same
// when written again. Nothing may read past the datagram or allocate beyond
// what it carries.

#include "platform/rpc/Message.h"
#include "platform/rpc/Wire.h"
#include "rpc/DmftRpcWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

using veyra::platform::rpc::WireReader;
using veyra::platform::rpc::WireWriter;
namespace wire = veyra::rpc;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "the decoder broke a rule: %s\n", what);
        std::abort();
    }
}

bool Same(const wire::RemoteOpenRequest& a, const wire::RemoteOpenRequest& b)
{
    return a.client == b.client && a.cchBuffer == b.cchBuffer;
}
bool Same(const wire::RemoteOpenReply& a, const wire::RemoteOpenReply& b)
{
    return a.buffer == b.buffer && a.context == b.context;
}
bool Same(const wire::RemoteCloseMessage& a, const wire::RemoteCloseMessage& b)
{
    return a.context == b.context;
}
bool Same(const wire::ExecuteCommandRequest& a, const wire::ExecuteCommandRequest& b)
{
    return a.context == b.context && a.client == b.client && a.cmd == b.cmd && a.msg == b.msg &&
           a.llValue == b.llValue;
}
bool Same(const wire::ExecuteCommandReply& a, const wire::ExecuteCommandReply& b)
{
    return a.cchOut == b.cchOut && a.hasReply == b.hasReply && a.reply == b.reply &&
           a.status == b.status;
}

bool Bounded(const wire::RemoteOpenRequest& m)
{
    return m.client.size() <= wire::kMaxTextUnits && m.cchBuffer >= 0 && m.cchBuffer <= 2048;
}
bool Bounded(const wire::RemoteOpenReply& m)
{
    return m.buffer.size() <= 2048;
}
bool Bounded(const wire::RemoteCloseMessage&)
{
    return true;
}
bool Bounded(const wire::ExecuteCommandRequest& m)
{
    return m.client.size() <= wire::kMaxTextUnits && m.msg.size() <= wire::kMaxTextUnits;
}
bool Bounded(const wire::ExecuteCommandReply& m)
{
    return !m.hasReply || (m.cchOut >= 0 && m.reply.size() == static_cast<std::size_t>(m.cchOut) &&
                           m.reply.size() <= wire::kMaxTextUnits + 1);
}

// Reads the parameters as one message kind; what is accepted must be within
// bounds, leave no byte unread, and read back the same once written again.
template <class Message>
void Check(std::span<const std::uint8_t> payload)
{
    WireReader in(payload);
    Message message;
    const RPC_STATUS status = wire::Decode(in, message);
    Require(status == RPC_S_OK || status == RPC_X_BAD_STUB_DATA || status == RPC_S_INVALID_BOUND,
            "a refusal with another status");
    if (status != RPC_S_OK) {
        return;
    }
    Require(in.Complete(), "an accepted message with bytes left");
    Require(Bounded(message), "an accepted message out of bounds");
    WireWriter out;
    wire::Encode(message, out);
    WireReader again(out.Data());
    Message reread;
    Require(wire::Decode(again, reread) == RPC_S_OK, "a written message is refused");
    Require(Same(message, reread), "a written message reads back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> message(data, size);
    if (const auto request = veyra::platform::rpc::DecodeRequestHeader(message)) {
        // The payload as the server takes it: only when the header's length is true.
        const auto payload = message.subspan(veyra::platform::rpc::kRequestHeaderBytes);
        if (request->payloadLength == payload.size()) {
            switch (request->procedure) {
                case wire::kRemoteOpen:
                    Check<wire::RemoteOpenRequest>(payload);
                    break;
                case wire::kRemoteClose:
                    Check<wire::RemoteCloseMessage>(payload);
                    break;
                case wire::kExecuteCommand:
                    Check<wire::ExecuteCommandRequest>(payload);
                    break;
                default:
                    break;
            }
        }
    }
    if (const auto reply = veyra::platform::rpc::DecodeReplyHeader(message)) {
        const auto payload = message.subspan(veyra::platform::rpc::kReplyHeaderBytes);
        if (reply->payloadLength == payload.size()) {
            Check<wire::RemoteOpenReply>(payload);
            Check<wire::RemoteCloseMessage>(payload);
            Check<wire::ExecuteCommandReply>(payload);
        }
    }
    return 0;
}
