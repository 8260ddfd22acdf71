#pragma once
// The two messages of a call, each one datagram of the endpoint's socket: the
// request (interface, procedure, call id, parameters) and the reply (call id,
// status, results). A reply with a status other than RPC_S_OK carries nothing
// else: the call failed in the runtime and its procedure returned no results.

#include "platform/com/Guid.h"
#include "platform/rpc/RpcStatus.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veyra::platform::rpc {

struct InterfaceId {
    GUID uuid;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
};

struct RequestHeader {
    std::uint32_t callId;
    std::uint16_t procedure;
    InterfaceId interfaceId;
    std::uint32_t payloadLength;
};

struct ReplyHeader {
    std::uint32_t callId;
    RPC_STATUS status;
    std::uint32_t payloadLength;
};

inline constexpr std::size_t kRequestHeaderBytes = 32;
inline constexpr std::size_t kReplyHeaderBytes = 16;

std::vector<std::uint8_t> EncodeRequest(const RequestHeader& header,
                                        std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> EncodeReply(std::uint32_t callId, RPC_STATUS status,
                                      std::span<const std::uint8_t> payload);

// The header of a request or reply, or none for bytes that are not one. The
// payload length is the header's claim; the caller compares it with the datagram.
std::optional<RequestHeader> DecodeRequestHeader(std::span<const std::uint8_t> message);
std::optional<ReplyHeader> DecodeReplyHeader(std::span<const std::uint8_t> message);

}  // namespace veyra::platform::rpc
