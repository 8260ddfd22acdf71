#pragma once
// A small interface for testing the runtime, with hand-written stubs in the
// way a real interface has them: echo a text, open, read and close a context,
// hold calls until enough of them run at once, and report who called.

#include "platform/rpc/Interface.h"
#include "platform/rpc/Rpc.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace probe {

extern veyra::platform::rpc::InterfaceSpec ServerSpec;
extern const veyra::platform::rpc::InterfaceSpec ClientSpec;

inline RPC_IF_HANDLE ServerInterface()
{
    return &ServerSpec;
}

// What the server saw, for the tests to check.
struct ServerRecord {
    std::mutex mutex;
    std::vector<std::int32_t> rundowns;  // the values of contexts run down
    std::vector<std::int32_t> closed;    // the values of contexts closed
    // "read N", "close N" and "rundown N" as the procedures and rundowns end.
    std::vector<std::string> events;
    std::uint64_t procedureThread = 0;  // the thread of the latest echo
    unsigned holdersInside = 0;         // calls inside Hold right now
    unsigned mostHoldersInside = 0;
    bool released = false;  // lets every held call return
};
ServerRecord& Record();

// Lets the calls held in Hold return.
void ReleaseHolders();
// Copies taken under the record's lock.
std::vector<std::string> Events();
unsigned HoldersInside();

struct Caller {
    std::int32_t pid = 0;
    std::int32_t uid = 0;
    std::int32_t hasPidfd = 0;
    std::int32_t attributesPid = 0;
    std::u16string stringBinding;
};

// Client stubs: each returns the runtime's status.
RPC_STATUS Echo(RPC_BINDING_HANDLE binding, const std::u16string& text, std::u16string& echoed);
RPC_STATUS OpenContext(RPC_BINDING_HANDLE binding, std::int32_t value, void*& context);
// Sleeps `pauseMs` while holding the context, then returns its value.
RPC_STATUS ReadContext(void* context, std::int32_t pauseMs, std::int32_t& value);
RPC_STATUS CloseContext(void*& context);
// Returns once `count` calls are inside Hold at the same time, when the
// holders are released, or after 20 s.
RPC_STATUS Hold(RPC_BINDING_HANDLE binding, std::uint32_t count, std::uint32_t& seen);
RPC_STATUS WhoCalls(RPC_BINDING_HANDLE binding, Caller& caller);
// Any parameters, for the runtime's own checks.
RPC_STATUS Raw(RPC_BINDING_HANDLE binding, std::uint16_t procedure,
               const std::vector<std::uint8_t>& parameters, std::vector<std::uint8_t>& results);

enum Procedure : std::uint16_t {
    kEcho,
    kOpenContext,
    kReadContext,
    kCloseContext,
    kHold,
    kWhoCalls,
    kProcedureCount
};

// A client binding to an endpoint of this prefix; null on failure.
RPC_BINDING_HANDLE Bind(const std::u16string& endpoint);
void Unbind(RPC_BINDING_HANDLE& binding);

// Binds the endpoint and registers the interface to be served at once.
RPC_STATUS Serve(const std::u16string& endpoint, unsigned maxCalls = 1234,
                 RPC_IF_CALLBACK_FN* callback = nullptr, void* descriptor = nullptr);

}  // namespace probe
