#pragma once
// A transform for the benchmarks: constructed in a platform prefix of its own,
// so that its settings start-up and plug-in loader never touch the
// developer's, with both current types set and either no plug-in or the effect
// stand-ins installed in that prefix as an installation has them.

#include "platform/atl/ComObject.h"
#include "platform/mf/MfApi.h"
#include "transform/Mft0.h"
#include "veyra/DmftSettings.h"

#include <cstdint>
#include <string>
#include <vector>

enum class BenchPlugins { None, Installed };

class BenchTransform {
public:
    // Frames of `width` x `height` in `subtype`, under the default settings with
    // the Debug status `debug`.
    BenchTransform(const GUID& subtype, int width, int height, std::uint32_t debug,
                   BenchPlugins plugins = BenchPlugins::None);
    ~BenchTransform();
    BenchTransform(const BenchTransform&) = delete;
    BenchTransform& operator=(const BenchTransform&) = delete;

    IMFTransform* Transform() const { return transform_.Get(); }

    // The settings record its frames run under. The record in use is the
    // process's, so each frame puts this one in force first: transforms with
    // different settings can then take turns.
    DmftSettings& Settings() { return settings_; }

    // The output is the 1920x1080 type over the camera's 1280x720 frames, as
    // when the upscaled type has been negotiated.
    void Upscale();

    // One frame: the camera's bytes into the buffer, then the pair of calls.
    bool Process(IMFSample* sample, IMFMediaBuffer* buffer,
                 const std::vector<unsigned char>& frame);

private:
    std::string prefix_;
    ATL::CComObject<CMft0>* object_ = nullptr;
    ComPtr<IMFTransform> transform_;
    ComPtr<IMFMediaType> type_;
    ComPtr<IMFMediaType> outputType_;
    DmftSettings settings_;
};

// A camera sample with one memory buffer of `capacity` bytes.
struct CameraFrame {
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
};
CameraFrame MakeCameraFrame(DWORD capacity);
