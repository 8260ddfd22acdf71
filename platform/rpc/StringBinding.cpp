/*
 * Turns string bindings into their parts and back, and offers both directions as C functions. The
 * parser and composer work on plain C++ strings. The C functions read null inputs as empty text
 * and give each result back as a heap copy, which the caller owns until it passes it to
 * RpcStringFreeW.
 */
#include "platform/rpc/StringBinding.h"

#include <cstdlib>
#include <cstring>

namespace veyra::platform::rpc {
namespace {

std::u16string_view View(RPC_WSTR text)
{
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// A null `out` means the caller does not want this part, so nothing is allocated and the call
// succeeds. When the copy fails, *out is left null.
RPC_STATUS Hand(std::u16string_view text, RPC_WSTR* out)
{
    if (out == nullptr) {
        return RPC_S_OK;
    }
    *out = NewRpcString(text);
    return *out == nullptr ? RPC_S_OUT_OF_MEMORY : RPC_S_OK;
}

}  // namespace

std::optional<BindingParts> ParseStringBinding(std::u16string_view text)
{
    BindingParts parts;
    const std::size_t at = text.find(u'@');
    const std::size_t colon = text.find(u':');
    // An '@' counts as the end of an object UUID only before the first ':'. In "ncalrpc:[a@b]" the
    // colon is at 7 and the '@' at 9, so the '@' stays in the endpoint.
    if (at != std::u16string_view::npos && (colon == std::u16string_view::npos || at < colon)) {
        parts.objectUuid = text.substr(0, at);
        text.remove_prefix(at + 1);
    }
    // Searched again because removing the UUID shifts the positions, which leaves `colon` out of
    // date.
    const std::size_t separator = text.find(u':');
    if (separator == std::u16string_view::npos || separator == 0) {
        return std::nullopt;
    }
    parts.protocolSequence = text.substr(0, separator);
    text.remove_prefix(separator + 1);
    const std::size_t open = text.find(u'[');
    parts.networkAddress = text.substr(0, open);
    // Without a bracket, substr has already taken the whole rest as the network address.
    if (open == std::u16string_view::npos) {
        return parts;
    }
    text.remove_prefix(open + 1);
    if (text.empty() || text.back() != u']') {
        return std::nullopt;
    }
    text.remove_suffix(1);
    // With the outer pair removed, any bracket left is nested or repeated, and the text is
    // refused.
    if (text.find_first_of(u"[]") != std::u16string_view::npos) {
        return std::nullopt;
    }
    // Only the first comma splits: "[ep,a,b]" gives endpoint "ep" and options "a,b".
    const std::size_t comma = text.find(u',');
    parts.endpoint = text.substr(0, comma);
    if (comma != std::u16string_view::npos) {
        parts.options = text.substr(comma + 1);
    }
    return parts;
}

std::u16string ComposeStringBinding(const BindingParts& parts)
{
    std::u16string text;
    if (!parts.objectUuid.empty()) {
        text += parts.objectUuid + u"@";
    }
    text += parts.protocolSequence + u":" + parts.networkAddress;
    if (!parts.endpoint.empty() || !parts.options.empty()) {
        text += u"[" + parts.endpoint;
        // The comma is written even after an empty endpoint, giving "[,opt]", so that parsing does
        // not take the options for the endpoint.
        if (!parts.options.empty()) {
            text += u"," + parts.options;
        }
        text += u"]";
    }
    return text;
}

RPC_WSTR NewRpcString(std::u16string_view text)
{
    // Allocated with malloc because RpcStringFreeW releases it with free; the extra unit holds the
    // terminator.
    auto* copy = static_cast<RPC_WSTR>(std::malloc((text.size() + 1) * sizeof(WCHAR)));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
        copy[text.size()] = u'\0';
    }
    return copy;
}

}  // namespace veyra::platform::rpc

using namespace veyra::platform::rpc;

extern "C" RPC_STATUS RpcStringBindingParseW(RPC_WSTR StringBinding, RPC_WSTR* ObjUuid,
                                             RPC_WSTR* Protseq, RPC_WSTR* NetworkAddr,
                                             RPC_WSTR* Endpoint, RPC_WSTR* NetworkOptions)
{
    if (StringBinding == nullptr) {
        return RPC_S_INVALID_STRING_BINDING;
    }
    const std::optional<BindingParts> parts = ParseStringBinding(View(StringBinding));
    if (!parts) {
        return RPC_S_INVALID_STRING_BINDING;
    }
    RPC_WSTR* outputs[] = {ObjUuid, Protseq, NetworkAddr, Endpoint, NetworkOptions};
    const std::u16string* values[] = {&parts->objectUuid, &parts->protocolSequence,
                                      &parts->networkAddress, &parts->endpoint, &parts->options};
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        if (Hand(*values[i], outputs[i]) != RPC_S_OK) {
            // Frees the copies already handed out, so a failed call leaves the caller nothing to
            // release. For an output the caller left null, RpcStringFreeW just returns an error,
            // which is ignored here.
            for (std::size_t j = 0; j < i; ++j) {
                RpcStringFreeW(outputs[j]);
            }
            return RPC_S_OUT_OF_MEMORY;
        }
    }
    return RPC_S_OK;
}

extern "C" RPC_STATUS RpcStringBindingComposeW(RPC_WSTR ObjUuid, RPC_WSTR ProtSeq,
                                               RPC_WSTR NetworkAddr, RPC_WSTR Endpoint,
                                               RPC_WSTR Options, RPC_WSTR* StringBinding)
{
    if (StringBinding == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    const BindingParts parts{std::u16string(View(ObjUuid)), std::u16string(View(ProtSeq)),
                             std::u16string(View(NetworkAddr)), std::u16string(View(Endpoint)),
                             std::u16string(View(Options))};
    return Hand(ComposeStringBinding(parts), StringBinding);
}

extern "C" RPC_STATUS RpcStringFreeW(RPC_WSTR* String)
{
    if (String == nullptr) {
        return RPC_S_INVALID_ARG;
    }
    // Freeing null does nothing, and the pointer is cleared, so a second call on the same variable
    // is harmless.
    std::free(*String);
    *String = nullptr;
    return RPC_S_OK;
}
