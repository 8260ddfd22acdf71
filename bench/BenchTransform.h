#pragma once
// A transform for the benchmarks: constructed in a platform prefix of its own,
// so that its settings start-up and plug-in loader never touch the
// developer's, with both current types set and no plug-in.

#include "platform/atl/ComObject.h"
#include "platform/mf/MfApi.h"
#include "transform/Mft0.h"

#include <cstdint>
#include <string>
#include <vector>

class BenchTransform {
public:
    BenchTransform(const GUID& subtype, int width, int height, std::uint32_t debug);
    ~BenchTransform();
    BenchTransform(const BenchTransform&) = delete;
    BenchTransform& operator=(const BenchTransform&) = delete;

    IMFTransform* Transform() const { return transform_.Get(); }

    // One frame: the camera's bytes into the buffer, then the pair of calls.
    bool Process(IMFSample* sample, IMFMediaBuffer* buffer,
                 const std::vector<unsigned char>& frame);

private:
    std::string prefix_;
    ATL::CComObject<CMft0>* object_ = nullptr;
    ComPtr<IMFTransform> transform_;
    ComPtr<IMFMediaType> type_;
};

// A camera sample with one memory buffer of `capacity` bytes.
struct CameraFrame {
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
};
CameraFrame MakeCameraFrame(DWORD capacity);
