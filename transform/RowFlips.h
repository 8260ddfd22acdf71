#pragma once
// The frame path's flips (the rotation setting and the mirror) done row by row.
// OpenCV's in-place flip of three-channel pixels costs a fifth of a whole
// frame; swapping or mirroring whole rows in place costs a fraction of that and
// gives the same bytes.

#include <opencv2/core.hpp>

// Flips `image` in place as cv::flip does with `flipCode` (0 upside down,
// positive left and right exchanged, negative both).
void FlipByRows(cv::Mat& image, int flipCode);
