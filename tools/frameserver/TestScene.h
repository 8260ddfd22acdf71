#pragma once
// The camera's built-in moving scene: a room with a bright window behind a
// person, whose face drifts across the frame and nods, and a dark corner. It
// gives each effect something to act on: a frontal face for face detection and
// framing, a backlight for the wide-dynamic-range step and a shadow for the
// low-light step.

#include <opencv2/core.hpp>

#include <cstdint>

namespace veyra::frameserver {

// Draws frame `index` of the scene into `frame`, an 8-bit BGR image whose size
// it keeps (it is created at width x height when its size differs). The scene
// repeats every kScenePeriod frames.
void DrawScene(std::uint32_t index, int width, int height, cv::Mat& frame);

inline constexpr std::uint32_t kScenePeriod = 240;

// Where the face is in frame `index`, for the tests of the scene.
cv::Rect FaceBounds(std::uint32_t index, int width, int height);

}  // namespace veyra::frameserver
