#pragma once
// Vector kernels of the in-place BGR row mirror for x86-64 processor levels v2
// (SSSE3) and v3 (AVX2). Each takes blocks of 16 pixels, two at a time, and
// writes each block reversed where the other one was: no block is stored
// before both have been read, so no scratch row and no copy back are needed.
//
// With `first` == `second` the row is mirrored: blocks are taken from both
// ends inwards, and the last pair may overlap in the middle (each of its
// bytes is then written twice with the same value). Two distinct rows are
// exchanged, each mirrored: block i of `first` with the block of `second`
// that mirrors onto it. Each returns how many leading pixels of `first` it
// has done (with their partners at the end of `second`); the caller does the
// rest.

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)

std::size_t ExchangeMirroredBlocksX86V2(std::uint8_t* first, std::uint8_t* second,
                                        std::size_t width);
std::size_t ExchangeMirroredBlocksX86V3(std::uint8_t* first, std::uint8_t* second,
                                        std::size_t width);

#endif
