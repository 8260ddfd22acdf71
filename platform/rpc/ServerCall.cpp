/*
 * Tracks the context handles that one call holds and gives them back when the call ends.
 * UseContext acquires a context from the connection and notes the hold, StoreContext hands a
 * closing one over, and the destructor releases what is left.
 */
#include "platform/rpc/ServerCall.h"

#include "platform/rpc/Connection.h"
#include "platform/rpc/ServerRuntime.h"

namespace veyra::platform::rpc {

ServerCall::ServerCall(std::shared_ptr<Connection> connection, CallState& state)
    : connection_(std::move(connection)), state_(state)
{
}

ServerCall::~ServerCall()
{
    // A context read twice was noted twice and is released twice: ids 7 and 7 give two releases.
    for (const std::uint64_t id : held_) {
        connection_->ReleaseContext(id, ContextUse::Read);
    }
    // Still set only when the procedure never stored the context back, for instance because it
    // threw.
    if (closing_ != 0) {
        connection_->ReleaseContext(closing_, ContextUse::MayClose);
    }
}

RPC_BINDING_HANDLE ServerCall::Binding() const
{
    return AsHandle(&state_.binding);
}

RPC_STATUS ServerCall::UseContext(std::uint64_t id, ContextUse use, void*& value)
{
    if (id == 0) {
        return RPC_X_SS_IN_NULL_CONTEXT;
    }
    // Reserved first, so that a failure to remember the hold cannot leak it.
    if (use == ContextUse::Read) {
        held_.reserve(held_.size() + 1);
    }
    const RPC_STATUS status = connection_->AcquireContext(id, use, value);
    if (status == RPC_S_OK) {
        if (use == ContextUse::Read) {
            held_.push_back(id);
        } else {
            closing_ = id;
        }
    }
    return status;
}

std::uint64_t ServerCall::StoreContext(std::uint64_t id, void* value, ContextRundown rundown)
{
    // The destructor must not release this hold any more; from here on it is the connection's to
    // settle.
    if (id != 0 && id == closing_) {
        closing_ = 0;
    }
    return connection_->StoreContext(id, value, rundown);
}

}  // namespace veyra::platform::rpc
