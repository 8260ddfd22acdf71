/*
 * Turns request and reply headers into bytes and back with WireWriter and WireReader. Each encoder
 * writes its fields in the order in which the matching decoder reads them, so one cannot change
 * without the other. The payload is appended behind the header; the decoders read the header alone
 * and stop at the first field that fails.
 */
#include "platform/rpc/Message.h"

#include "platform/rpc/Wire.h"

namespace veyra::platform::rpc {
namespace {

// The first two bytes of every message: its kind and the layout's version.
constexpr std::uint8_t kRequestKind = 1;
constexpr std::uint8_t kReplyKind = 2;
constexpr std::uint8_t kVersion = 1;

void WriteGuid(WireWriter& out, const GUID& guid)
{
    out.U32(guid.Data1);
    out.U16(guid.Data2);
    out.U16(guid.Data3);
    out.Bytes(guid.Data4);
}

bool ReadGuid(WireReader& in, GUID& guid)
{
    // On a short message the guid may be left half filled; the decoders then drop the whole
    // header.
    return in.U32(guid.Data1) && in.U16(guid.Data2) && in.U16(guid.Data3) && in.Bytes(guid.Data4);
}

bool ReadKind(WireReader& in, std::uint8_t kind)
{
    std::uint8_t start[2] = {};
    return in.Bytes(start) && start[0] == kind && start[1] == kVersion;
}

}  // namespace

std::vector<std::uint8_t> EncodeRequest(const RequestHeader& header,
                                        std::span<const std::uint8_t> payload)
{
    WireWriter out;
    // The fixed part adds up to 2 (start) + 2 (procedure) + 4 (call id) + 4 (length) + 16 (GUID) +
    // 2 + 2 (versions) = 32 bytes.
    out.Data().reserve(kRequestHeaderBytes + payload.size());
    const std::uint8_t start[2] = {kRequestKind, kVersion};
    out.Bytes(start);
    out.U16(header.procedure);
    out.U32(header.callId);
    out.U32(static_cast<std::uint32_t>(payload.size()));
    WriteGuid(out, header.interfaceId.uuid);
    out.U16(header.interfaceId.majorVersion);
    out.U16(header.interfaceId.minorVersion);
    out.Bytes(payload);
    return std::move(out.Data());
}

std::vector<std::uint8_t> EncodeReply(std::uint32_t callId, RPC_STATUS status,
                                      std::span<const std::uint8_t> payload)
{
    WireWriter out;
    out.Data().reserve(kReplyHeaderBytes + payload.size());
    // The two zero bytes are the reserved ones that DecodeReplyHeader skips; with three 4-byte
    // fields they make the 16 header bytes.
    const std::uint8_t start[4] = {kReplyKind, kVersion, 0, 0};
    out.Bytes(start);
    out.U32(callId);
    out.I32(status);
    out.U32(static_cast<std::uint32_t>(payload.size()));
    out.Bytes(payload);
    return std::move(out.Data());
}

std::optional<RequestHeader> DecodeRequestHeader(std::span<const std::uint8_t> message)
{
    WireReader in(message);
    RequestHeader header{};
    if (!ReadKind(in, kRequestKind) || !in.U16(header.procedure) || !in.U32(header.callId) ||
        !in.U32(header.payloadLength) || !ReadGuid(in, header.interfaceId.uuid) ||
        !in.U16(header.interfaceId.majorVersion) || !in.U16(header.interfaceId.minorVersion)) {
        return std::nullopt;
    }
    return header;
}

std::optional<ReplyHeader> DecodeReplyHeader(std::span<const std::uint8_t> message)
{
    WireReader in(message);
    ReplyHeader header{};
    std::uint8_t reserved[2] = {};
    // The reserved bytes must be present, but their values are not checked.
    if (!ReadKind(in, kReplyKind) || !in.Bytes(reserved) || !in.U32(header.callId) ||
        !in.I32(header.status) || !in.U32(header.payloadLength)) {
        return std::nullopt;
    }
    return header;
}

}  // namespace veyra::platform::rpc
