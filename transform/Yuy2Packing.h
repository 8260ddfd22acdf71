#pragma once
// Packing of an 8-bit BGR image into YUY2 with integer BT.601 (studio range)
// arithmetic: per pair of pixels Y0, U, Y1, V, chroma from the first pixel.

#include <cstdint>
#include <vector>

// Packs width × height pixels of `bgr` (3 bytes each, rows back to back) into
// width × height × 2 bytes of `yuy2`, as one run without row padding. Always 0.
int PackBgrToYuy2(const std::uint8_t* bgr, std::uint8_t* yuy2, std::uint32_t width,
                  std::uint32_t height);

// The forms of the packing for the processor levels it knows; each writes the
// same bytes. PackBgrToYuy2 takes the fastest that this processor runs.
enum class Yuy2PackingPath { Portable, X86_64_V2, X86_64_V3 };

std::vector<Yuy2PackingPath> SupportedYuy2PackingPaths();

// A path that this processor cannot run packs with the portable form.
int PackBgrToYuy2On(Yuy2PackingPath path, const std::uint8_t* bgr, std::uint8_t* yuy2,
                    std::uint32_t width, std::uint32_t height);
