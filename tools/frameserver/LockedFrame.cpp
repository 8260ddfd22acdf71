/*
 * Locks a sample's bytes as one contiguous buffer on construction and unlocks them on destruction.
 */
#include "tools/frameserver/LockedFrame.h"

namespace veyra::frameserver {

LockedFrame::LockedFrame(IMFSample* sample)
{
    result_ = sample == nullptr
                  ? E_POINTER
                  : sample->ConvertToContiguousBuffer(buffer_.ReleaseAndGetAddressOf());
    if (SUCCEEDED(result_)) {
        result_ = buffer_->Lock(&bytes_, nullptr, &length_);
    }
    // Dropping the buffer keeps the destructor from unlocking one that was not locked.
    if (FAILED(result_)) {
        bytes_ = nullptr;
        length_ = 0;
        buffer_.Reset();
    }
}

LockedFrame::~LockedFrame()
{
    if (buffer_) {
        buffer_->Unlock();
    }
}

}  // namespace veyra::frameserver
