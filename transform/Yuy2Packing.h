#pragma once
// Packing of an 8-bit BGR image into YUY2 with integer BT.601 (studio range)
// arithmetic: per pair of pixels Y0, U, Y1, V, chroma from the first pixel.

#include "transform/ProcessorLevel.h"

#include <cstdint>

// Packs width × height pixels of `bgr` (3 bytes each, rows back to back) into
// width × height × 2 bytes of `yuy2`, as one run without row padding. Always 0.
int PackBgrToYuy2(const std::uint8_t* bgr, std::uint8_t* yuy2, std::uint32_t width,
                  std::uint32_t height);

// The packing in the form for processor level `level`; every form writes the
// same bytes, and PackBgrToYuy2 takes the fastest that this processor runs. A
// level that this processor cannot run packs with the portable form.
int PackBgrToYuy2On(ProcessorLevel level, const std::uint8_t* bgr, std::uint8_t* yuy2,
                    std::uint32_t width, std::uint32_t height);
