#pragma once
// Where an ncalrpc endpoint lives on the host: a socket file named after the
// endpoint in the folder "rpc" of the platform prefix, reached through a
// short path to the folder when the whole path does not fit a socket address.

#include "platform/rpc/RpcStatus.h"

#include <string>
#include <string_view>

namespace veyra::platform::rpc {

// The endpoint's file name, or an empty one for a name that cannot be one:
// empty, holding a slash, a backslash or a control character, starting with a
// dot, not valid UTF-16, or too long for a socket address.
std::string EndpointFileName(std::u16string_view endpoint);

// A listening socket for the endpoint, with the lock that marks the process
// serving it. Taking the lock over from a process that has ended replaces its
// socket file; a live holder gives RPC_S_DUPLICATE_ENDPOINT.
struct BoundEndpoint {
    int socket = -1;
    int lock = -1;
};
RPC_STATUS BindEndpoint(const std::string& fileName, bool everyone, BoundEndpoint& bound);

// A connected socket to the endpoint: RPC_S_SERVER_UNAVAILABLE when nothing
// serves it, RPC_S_ACCESS_DENIED when its file mode keeps this user out.
RPC_STATUS ConnectEndpoint(const std::string& fileName, int& socket);

}  // namespace veyra::platform::rpc
