#pragma once
// The camera: plays the built-in scene or a clip, one frame at a time.

#include "tools/frameserver/ClipReader.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/Options.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace veyra::frameserver {

class CameraSource {
public:
    // Frames of `size` in `format`, drawn from the scene or read from `clip`.
    CameraSource(FrameFormat format, PixelSize size, std::optional<Clip> clip);

    // Frame `index` in the camera's format, valid until the next call; empty
    // when the frame could not be made.
    Bytes Produce(std::uint64_t index);

private:
    FrameFormat format_;
    PixelSize size_;
    std::optional<Clip> clip_;
    cv::Mat scene_;
    JpegEncoder encoder_;
    std::vector<std::uint8_t> encoded_;
};

}  // namespace veyra::frameserver
