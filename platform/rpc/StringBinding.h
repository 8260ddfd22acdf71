#pragma once
// String bindings: "[ObjectUuid@]ProtocolSequence:[NetworkAddress][[Endpoint[,Options]]]".

#include "platform/rpc/Binding.h"

#include <optional>
#include <string>
#include <string_view>

namespace veyra::platform::rpc {

inline constexpr char16_t kLocalProtocolSequence[] = u"ncalrpc";

// The parts of a string binding, or none when the text is not one.
std::optional<BindingParts> ParseStringBinding(std::u16string_view text);
std::u16string ComposeStringBinding(const BindingParts& parts);

// A copy on the runtime's string heap, freed with RpcStringFreeW; null when
// out of memory.
RPC_WSTR NewRpcString(std::u16string_view text);

}  // namespace veyra::platform::rpc
