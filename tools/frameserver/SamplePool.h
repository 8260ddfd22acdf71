#pragma once
// The camera's samples, recycled as a frame server's sample pool recycles
// them: a sample is filled again only once nobody but the pool holds it or its
// buffer. The transform processes the frame in the camera's own buffer and
// hands that buffer on in its output sample, so the output buffers come back
// with the camera's. Once the pool holds as many samples as are in flight, a
// frame costs no allocation and no zero-fill.

#include "platform/mf/Sample.h"
#include "tools/frameserver/ClipReader.h"

#include <cstddef>
#include <vector>

namespace veyra::frameserver {

class SamplePool {
public:
    // A sample whose one buffer (of at least `capacity` bytes) holds `frame` as
    // its current data, stamped with `time` and `duration` in 100-nanosecond
    // units. E_INVALIDARG when the frame is larger than `capacity`.
    HRESULT Fill(Bytes frame, DWORD capacity, LONGLONG time, LONGLONG duration,
                 ComPtr<IMFSample>& sample);

    // The samples made so far.
    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        ComPtr<IMFSample> sample;
        ComPtr<IMFMediaBuffer> buffer;
        DWORD capacity = 0;
    };

    // A free sample with room for `capacity` bytes, made when there is none.
    HRESULT FreeEntry(DWORD capacity, Entry*& entry);

    std::vector<Entry> entries_;
};

}  // namespace veyra::frameserver
