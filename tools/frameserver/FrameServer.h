#pragma once
// One run of the frame server: set the transform up as the camera frame
// server does, stream the frames through it and report.

#include "tools/frameserver/Options.h"

namespace veyra::frameserver {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadOptions = 2;

int RunFrameServer(const Options& options);

}  // namespace veyra::frameserver
