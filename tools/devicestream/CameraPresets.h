#pragma once
// The type lists of cameras the transform meets in the field, in their
// drivers' order: YUY2 before MJPG, smaller sizes first, 30 before 15 frames
// per second. YUY2 types carry a default stride, MJPG types none.

#include "tools/devicestream/VideoFormat.h"

#include <vector>

namespace veyra::devicestream {

// A common 720p webcam: 640x480 and 1280x720.
std::vector<VideoFormat> Webcam720p();

// A 1080p webcam: 640x480, 1280x720 and 1920x1080.
std::vector<VideoFormat> Webcam1080p();

}  // namespace veyra::devicestream
