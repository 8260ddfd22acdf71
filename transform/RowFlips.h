#pragma once
// The frame path's flips (the rotation setting and the mirror) done row by row
// in place. OpenCV's in-place flip of three-channel pixels costs a fifth of a
// whole frame; swapping or mirroring whole rows in place costs a fraction of
// that and gives the same bytes.

#include "transform/ProcessorLevel.h"

#include <opencv2/core.hpp>

// Flips `image` in place as cv::flip does with `flipCode` (0 upside down,
// positive left and right exchanged, negative both), with the fastest row
// mirror this processor runs.
void FlipByRows(cv::Mat& image, int flipCode);

// The same with the row mirror of processor level `level`; every level gives
// the same bytes. A level that this processor cannot run mirrors with the
// portable form.
void FlipByRowsOn(ProcessorLevel level, cv::Mat& image, int flipCode);
