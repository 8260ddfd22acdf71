#pragma once
// Vector kernels of the YUY2 packing for x86-64 processor levels v2 (SSSE3)
// and v3 (AVX2). Each packs whole blocks of pixel pairs from the start of the
// image and returns how many pairs it packed; the caller packs the rest.

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)

std::size_t PackBgrPairsX86V2(const std::uint8_t* bgr, std::uint8_t* yuy2, std::size_t pairs);
std::size_t PackBgrPairsX86V3(const std::uint8_t* bgr, std::uint8_t* yuy2, std::size_t pairs);

#endif
