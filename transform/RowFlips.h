#pragma once
// The frame path's flips (the rotation setting and the mirror) done row by row.
// OpenCV's in-place flip of three-channel pixels costs a fifth of a whole
// frame; copying or mirroring whole rows, in place or into the other work
// image, costs a fraction of that and gives the same bytes.

#include <opencv2/core.hpp>

// Flips `image` as cv::flip does with `flipCode` (0 upside down, positive left
// and right exchanged, negative both) and returns a header on the result. Left
// and right are exchanged in place; the other two flips write `spare` when it
// has the image's size and type and shares no memory with it, else they too
// work in place.
cv::Mat FlipByRows(cv::Mat& image, cv::Mat& spare, int flipCode);
