#pragma once
// Diagnostic text on the outgoing frame: one line per overlay item, coloured by
// its kind, one below the other at a fixed left margin.

#include "veyra/OverlayItem.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

// Draws `items` in list order onto `frame` (8-bit BGR, changed in place).
void drawOverlay(cv::Mat& frame, const std::vector<OverlayItem>& items);

// The text of one line: the name, ": " and the value in its type's form.
std::string formatOverlayLine(const OverlayItem& item);
