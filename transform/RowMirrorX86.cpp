// A block of 16 pixels (48 bytes) is reversed as three 16-byte vectors. Any
// 16 bytes of the reversed block touch six pixels, so they come from 18
// consecutive bytes of the block: one byte shuffle of the 16 bytes that start
// at the lowest of them, one of the 16 that end at the highest, and an OR (a
// byte that both hold is taken from both, with the same value). Both windows
// lie inside the block, so nothing outside the two blocks being exchanged is
// read: the blocks next to them may already hold their new bytes.
//
// AVX2 shuffles bytes only within a 128-bit lane, so its form carries the two
// blocks of an exchange in the two lanes: one set of shuffles reverses both.

#include "transform/RowMirrorX86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

#define VEYRA_X86_64_V2 gnu::target("arch=x86-64-v2"), gnu::always_inline
#define VEYRA_X86_64_V3 gnu::target("arch=x86-64-v3"), gnu::always_inline

namespace {

constexpr int kBlockPixels = 16;
constexpr int kBlockBytes = kBlockPixels * 3;
constexpr int kVectors = kBlockBytes / 16;

// Byte `out` of the reversed block is this byte of the block.
constexpr int SourceByte(int out)
{
    return 3 * (kBlockPixels - 1 - out / 3) + out % 3;
}

// Window 0 of vector `vector` starts at the lowest byte it needs, window 1
// ends at the highest.
constexpr int WindowStart(int vector, int window)
{
    int lowest = kBlockBytes;
    int highest = -1;
    for (int byte = 0; byte < 16; ++byte) {
        lowest = std::min(lowest, SourceByte(16 * vector + byte));
        highest = std::max(highest, SourceByte(16 * vector + byte));
    }
    return window == 0 ? lowest : highest - 15;
}

struct alignas(16) ShuffleMask {
    std::int8_t bytes[16];
};

// Picks, from window `window`, the bytes of reversed vector `vector` that it
// holds; the others are zeroed (-128).
constexpr ShuffleMask WindowMask(int vector, int window)
{
    ShuffleMask mask{};
    for (int byte = 0; byte < 16; ++byte) {
        const int index = SourceByte(16 * vector + byte) - WindowStart(vector, window);
        mask.bytes[byte] = (index >= 0 && index < 16) ? static_cast<std::int8_t>(index) : -128;
    }
    return mask;
}

struct Window {
    int start;
    ShuffleMask mask;
};

constexpr Window MakeWindow(int vector, int window)
{
    return {WindowStart(vector, window), WindowMask(vector, window)};
}

constexpr Window kWindows[kVectors][2] = {{MakeWindow(0, 0), MakeWindow(0, 1)},
                                          {MakeWindow(1, 0), MakeWindow(1, 1)},
                                          {MakeWindow(2, 0), MakeWindow(2, 1)}};

constexpr bool WindowsLieInTheBlock()
{
    for (const auto& windows : kWindows) {
        for (const Window& window : windows) {
            if (window.start < 0 || window.start + 16 > kBlockBytes) {
                return false;
            }
        }
    }
    return true;
}
static_assert(WindowsLieInTheBlock());

// x86-64-v2 (SSSE3): one block at a time.

[[VEYRA_X86_64_V2]] inline __m128i Load128(const void* bytes)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(bytes));
}

template <int Vector>
[[VEYRA_X86_64_V2]] inline __m128i ReversedVector128(const std::uint8_t* block)
{
    constexpr const Window(&windows)[2] = kWindows[Vector];
    return _mm_or_si128(
        _mm_shuffle_epi8(Load128(block + windows[0].start), Load128(windows[0].mask.bytes)),
        _mm_shuffle_epi8(Load128(block + windows[1].start), Load128(windows[1].mask.bytes)));
}

[[VEYRA_X86_64_V2]] inline void Store128(std::uint8_t* to, __m128i vector)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), vector);
}

struct BlocksX86V2 {
    // Both blocks are read before either is written, so they may overlap.
    [[gnu::target("arch=x86-64-v2")]] static void Exchange(std::uint8_t* a, std::uint8_t* b)
    {
        const __m128i a0 = ReversedVector128<0>(a);
        const __m128i a1 = ReversedVector128<1>(a);
        const __m128i a2 = ReversedVector128<2>(a);
        const __m128i b0 = ReversedVector128<0>(b);
        const __m128i b1 = ReversedVector128<1>(b);
        const __m128i b2 = ReversedVector128<2>(b);
        Store128(a, b0);
        Store128(a + 16, b1);
        Store128(a + 32, b2);
        Store128(b, a0);
        Store128(b + 16, a1);
        Store128(b + 32, a2);
    }
};

// x86-64-v3 (AVX2): block `a` in the low lane, block `b` in the high one.

[[VEYRA_X86_64_V3]] inline __m256i LoadLanes(const std::uint8_t* low, const std::uint8_t* high)
{
    const __m128i lowLane = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i highLane = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lowLane), highLane, 1);
}

[[VEYRA_X86_64_V3]] inline __m256i Mask256(const ShuffleMask& mask)
{
    return _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(mask.bytes)));
}

// Both blocks reversed, `a` in the low lane.
template <int Vector>
[[VEYRA_X86_64_V3]] inline __m256i ReversedVector256(const std::uint8_t* a, const std::uint8_t* b)
{
    constexpr const Window(&windows)[2] = kWindows[Vector];
    constexpr int start0 = windows[0].start;
    constexpr int start1 = windows[1].start;
    return _mm256_or_si256(
        _mm256_shuffle_epi8(LoadLanes(a + start0, b + start0), Mask256(windows[0].mask)),
        _mm256_shuffle_epi8(LoadLanes(a + start1, b + start1), Mask256(windows[1].mask)));
}

// The low lane (reversed `a`) goes to `b`, the high one to `a`.
template <int Vector>
[[VEYRA_X86_64_V3]] inline void StoreCrossed(std::uint8_t* a, std::uint8_t* b, __m256i lanes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 16 * Vector),
                     _mm256_extracti128_si256(lanes, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 16 * Vector), _mm256_castsi256_si128(lanes));
}

struct BlocksX86V3 {
    [[gnu::target("arch=x86-64-v3")]] static void Exchange(std::uint8_t* a, std::uint8_t* b)
    {
        const __m256i reversed0 = ReversedVector256<0>(a, b);
        const __m256i reversed1 = ReversedVector256<1>(a, b);
        const __m256i reversed2 = ReversedVector256<2>(a, b);
        StoreCrossed<0>(a, b, reversed0);
        StoreCrossed<1>(a, b, reversed1);
        StoreCrossed<2>(a, b, reversed2);
    }
};

// The walk over the rows' blocks, the same for every level; Blocks::Exchange
// writes block `a` reversed in place of block `b` and block `b` reversed in
// place of block `a`.
template <class Blocks>
std::size_t ExchangeMirroredBlocks(std::uint8_t* first, std::uint8_t* second, std::size_t width)
{
    constexpr std::size_t kPixels = kBlockPixels;
    std::size_t done = 0;
    if (first != second) {
        for (; done + kPixels <= width; done += kPixels) {
            Blocks::Exchange(first + 3 * done, second + 3 * (width - done - kPixels));
        }
        return done;
    }
    // One row: pairs from both ends, while they stay apart; [done, end) is
    // what is left in the middle.
    std::size_t end = width;
    for (; end - done >= 2 * kPixels; done += kPixels, end -= kPixels) {
        Blocks::Exchange(first + 3 * done, first + 3 * (end - kPixels));
    }
    if (end - done >= kPixels) {
        // A last pair that overlaps covers the whole middle.
        Blocks::Exchange(first + 3 * done, first + 3 * (end - kPixels));
        return end;
    }
    return done;
}

}  // namespace

// Flattened, so that the walk and the block exchange are compiled into one
// loop for the level; they are separate functions only so that the walk is
// written once.
[[gnu::target("arch=x86-64-v2"), gnu::flatten]] std::size_t ExchangeMirroredBlocksX86V2(
    std::uint8_t* first, std::uint8_t* second, std::size_t width)
{
    return ExchangeMirroredBlocks<BlocksX86V2>(first, second, width);
}

[[gnu::target("arch=x86-64-v3"), gnu::flatten]] std::size_t ExchangeMirroredBlocksX86V3(
    std::uint8_t* first, std::uint8_t* second, std::size_t width)
{
    return ExchangeMirroredBlocks<BlocksX86V3>(first, second, width);
}

#endif
