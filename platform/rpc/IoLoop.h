#pragma once
// The runtime's one I/O thread: it accepts connections on the endpoints,
// learns from the kernel who connected, reads whole requests and hands them
// to the server runtime, and ends a connection when its client goes away.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veyra::platform::rpc {

class Connection;
class ServerRuntime;

class IoLoop {
public:
    explicit IoLoop(ServerRuntime& runtime);
    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    // Serves a listening socket for the rest of the process's life; false when
    // it cannot be watched.
    bool AddListener(int socket, std::u16string endpoint);

private:
    struct Watched;

    void Run();
    void Accept(Watched& listener);
    // False once the connection has ended.
    bool Receive(Watched& watched);
    void EndConnection(Watched* watched);

    ServerRuntime& runtime_;
    const int epoll_;
    bool started_ = false;
    // Listeners are added under the runtime's lock; connections are the loop
    // thread's alone.
    std::vector<std::unique_ptr<Watched>> listeners_;
    std::map<Watched*, std::unique_ptr<Watched>> connections_;
    // The loop's receive buffer: one message at most kMaxMessageBytes long,
    // and a byte more to see that a longer one was cut.
    std::vector<std::uint8_t> buffer_;
};

}  // namespace veyra::platform::rpc
