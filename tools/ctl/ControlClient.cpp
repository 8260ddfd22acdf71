/*
 * Sends one command over local RPC and turns the result into an Outcome. RunCommand opens a
 * Binding, opens a context on it with the client text, executes the command in that context and
 * closes it again. A failure before the context exists returns at once through Failure, which maps
 * the RPC status to an exit code and a line for standard error. Once the context is open there is
 * no early return, so a failed command still reaches the code that releases the reply and the
 * context.
 */
#include "tools/ctl/ControlClient.h"

#include "platform/prefix/Prefix.h"
#include "platform/rpc/Rpc.h"
#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"
#include "veyra/DmftRpc.h"

namespace veyra::ctl {
namespace {

using namespace Tavrel::Veyra::RpcClient;

// The transform's own status when the endpoint's host has gone.
constexpr std::int32_t kNoHostForEndpoint = 0x60000001;

Outcome Failure(RPC_STATUS status)
{
    Outcome outcome;
    switch (status) {
        // A host that answers without this interface registered counts as no transform, just like
        // an endpoint nobody listens on.
        case RPC_S_SERVER_UNAVAILABLE:
        case RPC_S_UNKNOWN_IF:
            outcome.exitCode = kExitNoTransform;
            outcome.error = "no transform is serving in the prefix " +
                            platform::PrefixFolder().string() +
                            " (start one, for example with veyra-frameserver)";
            break;
        case RPC_S_ACCESS_DENIED:
            outcome.exitCode = kExitAccessDenied;
            outcome.error =
                "access denied: the transform admits only the companion applications on its "
                "allow-list (run veyra-ctl as installed, which starts it as its package)";
            break;
        case RPC_S_CALL_FAILED:
        case RPC_S_CALL_FAILED_DNE:
            outcome.exitCode = kExitServerGone;
            outcome.error = "the transform went away during the call";
            break;
        default:
            outcome.exitCode = kExitFailed;
            outcome.error = "the call failed with RPC status " + std::to_string(status);
            break;
    }
    return outcome;
}

// The binding to the transform's endpoint; freed with it.
class Binding {
public:
    // Composes the ncalrpc string binding, turns it into a handle and frees the string, which only
    // the conversion needs. Call it once per object, because the destructor frees just the last
    // handle stored.
    RPC_STATUS Open()
    {
        RPC_WSTR text = nullptr;
        RPC_STATUS status =
            RpcStringBindingComposeW(nullptr, const_cast<RPC_WSTR>(u"ncalrpc"), nullptr,
                                     const_cast<RPC_WSTR>(kDmftRpcEndpoint), nullptr, &text);
        if (status == RPC_S_OK) {
            status = RpcBindingFromStringBindingW(text, &handle_);
            RpcStringFreeW(&text);
        }
        return status;
    }
    ~Binding()
    {
        if (handle_ != nullptr) {
            RpcBindingFree(&handle_);
        }
    }
    RPC_BINDING_HANDLE Get() const { return handle_; }

private:
    RPC_BINDING_HANDLE handle_ = nullptr;
};

}  // namespace

Outcome RunCommand(const Command& command, const std::string& msg)
{
    Binding binding;
    if (const RPC_STATUS status = binding.Open(); status != RPC_S_OK) {
        return Failure(status);
    }
    const std::u16string client = platform::Utf8ToUtf16(command.client);
    WCHAR greeting[64] = {};
    RpcContextHandle context = nullptr;
    if (const RPC_STATUS status =
            RemoteOpen(binding.Get(), client.c_str(), std::size(greeting), greeting, &context);
        status != RPC_S_OK) {
        return Failure(status);
    }
    const std::u16string message = platform::Utf8ToUtf16(msg);
    std::int32_t length = 0;
    WCHAR* reply = nullptr;
    std::int32_t result = 0;
    const RPC_STATUS status = ExecuteCommand(context, client.c_str(), command.cmd, message.c_str(),
                                             &length, &reply, 0, &result);
    Outcome outcome;
    // Two layers can fail: status covers the RPC call itself, while result is the transform's own
    // answer and means something only when status is RPC_S_OK.
    if (status != RPC_S_OK) {
        outcome = Failure(status);
    } else if (result == kNoHostForEndpoint) {
        outcome = Failure(RPC_S_SERVER_UNAVAILABLE);
    } else if (result != 0) {
        // The exit code keeps its default, kExitFailed.
        outcome.error = "the transform answered with status " + std::to_string(result);
    } else {
        // A reported length of 6 gives five characters of text; a missing buffer gives an empty
        // reply that still counts as success.
        outcome.exitCode = kExitReply;
        // The reply's length counts its terminator.
        outcome.reply = reply == nullptr || length <= 0
                            ? std::string()
                            : platform::Utf16ToUtf8(
                                  std::u16string_view(reply, static_cast<std::size_t>(length - 1)));
    }
    // outcome.reply is a converted copy by now, so the buffer can go.
    MIDL_user_free(reply);
    // A context that cannot be closed any more is forgotten here; the server
    // runs it down when the connection ends.
    if (RemoteClose(&context) != RPC_S_OK) {
        RpcSsDestroyClientContext(&context);
    }
    return outcome;
}

}  // namespace veyra::ctl
