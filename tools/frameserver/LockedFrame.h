#pragma once
// The bytes of a sample's frame, locked for reading while the object lives.

#include "platform/mf/Sample.h"
#include "tools/frameserver/ClipReader.h"

namespace veyra::frameserver {

class LockedFrame {
public:
    explicit LockedFrame(IMFSample* sample);
    ~LockedFrame();
    LockedFrame(const LockedFrame&) = delete;
    LockedFrame& operator=(const LockedFrame&) = delete;

    // The failure of getting or locking the buffer, else S_OK.
    HRESULT Result() const { return result_; }
    // The frame up to the buffer's current length; empty after a failure.
    Bytes View() const { return {bytes_, length_}; }

private:
    ComPtr<IMFMediaBuffer> buffer_;
    HRESULT result_ = S_OK;
    BYTE* bytes_ = nullptr;
    DWORD length_ = 0;
};

}  // namespace veyra::frameserver
