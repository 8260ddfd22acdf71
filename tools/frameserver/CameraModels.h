#pragma once
// The webcams the frame server can play: the device-stream presets, and what
// each can deliver in a format.

#include "tools/devicestream/VideoFormat.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/FrameRate.h"
#include "tools/frameserver/Options.h"

#include <cstdint>
#include <vector>

namespace veyra::frameserver {

std::vector<devicestream::VideoFormat> CameraFormats(CameraModel camera);

GUID SubtypeOf(FrameFormat format);

FrameRate RateOf(const devicestream::VideoFormat& format);

// Whether the camera has a type of that format, size and rate.
bool CameraOffers(CameraModel camera, FrameFormat format, std::uint32_t width, std::uint32_t height,
                  FrameRate rate);

// The size the camera streams for an output of width x height: the same size
// when the camera offers it, else the 1280x720 type beneath an upscaled
// 1920x1080 output. Only for requests CameraOffers accepts.
PixelSize CameraStreamSize(CameraModel camera, FrameFormat format, PixelSize output,
                           FrameRate rate);

// Whether the camera tops out at 1280x720 in that format and rate, so that the
// transform may add a 1920x1080 output over it.
bool UpscaledOutputPossible(CameraModel camera, FrameFormat format, FrameRate rate);

}  // namespace veyra::frameserver
