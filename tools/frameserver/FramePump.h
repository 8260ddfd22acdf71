#pragma once
// The streaming loop: for every frame the camera makes a sample, the frame
// server pushes it with ProcessInput, pulls the result with ProcessOutput and
// writes it out, timing each of those four stages.

#include "platform/mf/Transform.h"
#include "tools/frameserver/CameraSource.h"
#include "tools/frameserver/FrameFile.h"
#include "tools/frameserver/ProgressLine.h"
#include "tools/frameserver/StageTimes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veyra::frameserver {

struct PumpPlan {
    std::uint32_t frames = 0;  // 0: until a stop is asked for
    // Asked before every frame; a signal number ends the stream.
    std::function<int()> stopRequested = [] { return 0; };
    // The maximum length of each camera buffer: the transform writes its
    // output into the camera's own buffer, so this leaves room for it.
    DWORD bufferCapacity = 0;
    LONGLONG frameDuration = 0;  // 100-nanosecond units
};

struct FrameFailure {
    std::uint64_t frame = 0;  // counted from 1
    std::string step;
    HRESULT hr = S_OK;
};

struct PumpReport {
    std::uint64_t framesIn = 0;   // samples ProcessInput took
    std::uint64_t framesOut = 0;  // samples ProcessOutput handed out
    std::uint64_t failed = 0;
    std::optional<FrameFailure> firstFailure;
    StageTimes camera;
    StageTimes processInput;
    StageTimes processOutput;
    StageTimes writing;
    double seconds = 0.0;
    int stoppedBy = 0;             // the signal that ended the stream before its planned end
    std::string writeError;        // set when the output stopped taking frames
    ComPtr<IMFSample> lastOutput;  // for the snapshot
};

// `output` may be closed: the frames are then not kept.
PumpReport PumpFrames(IMFTransform* transform, CameraSource& camera, const PumpPlan& plan,
                      FrameFile& output, ProgressLine& progress);

}  // namespace veyra::frameserver
