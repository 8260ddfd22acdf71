// The packing's arithmetic on 16-bit lanes. Folding the offsets in,
//   Y = ((66R + 129G + 25B + 128) >> 8) + 16    = ((66R + 62G) + (67G + 25B) + 4224) >> 8,
//   U = ((-38R - 74G + 112B + 128) >> 8) + 128  = ((-38R - 74G) + (0G + 112B) + 32896) >> 8,
//   V = ((112R - 94G - 18B + 128) >> 8) + 128   = ((112R - 94G) + (0G - 18B) + 32896) >> 8.
// Each bracket is a pair of pixel bytes times signed byte weights, summed by
// pmaddubsw; every bracket stays within ±32767, so the instruction's
// saturation never bites. The whole sum lies in 4224..60324 (Y) or 4464..61584
// (U, V), so adding the brackets with 16-bit wrap-around gives it exactly and
// the shift is a plain unsigned one. Y stays within 16..235 and U, V within
// 16..240, so the caps of the scalar definition never bite and are left out.
//
// A block is 16 pixels (48 bytes) in one 128-bit lane. Byte shuffles gather
// the (R, G) and the (G, B) pair of each even and each odd pixel into 16-bit
// lanes. Y of the even and the odd pixels, merged back into pixel order, and
// U, V of the even pixels, merged as U V U V ..., then interleave bytewise
// into Y0 U Y1 V.

#include "transform/Yuy2PackingX86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#define VEYRA_X86_64_V2 gnu::target("arch=x86-64-v2"), gnu::always_inline
#define VEYRA_X86_64_V3 gnu::target("arch=x86-64-v3"), gnu::always_inline

namespace {

constexpr std::size_t kBlockPixels = 16;
constexpr std::size_t kBlockBytes = kBlockPixels * 3;

enum Channel { kBlue = 0, kGreen = 1, kRed = 2 };

using ShuffleMask = std::array<std::int8_t, 16>;

// Gathers, from the block's 16-byte part `part`, channels `low` and `high` of
// pixel 2j + `odd` into the low and the high byte of 16-bit lane j; bytes that
// lie in another part are zeroed (-128).
constexpr ShuffleMask PairMask(int odd, Channel low, Channel high, int part)
{
    ShuffleMask mask{};
    for (int lane = 0; lane < 8; ++lane) {
        const int pixel = 3 * (2 * lane + odd) - 16 * part;
        const int indices[2] = {pixel + low, pixel + high};
        for (int byte = 0; byte < 2; ++byte) {
            const int index = indices[byte];
            mask[2 * lane + byte] =
                (index >= 0 && index < 16) ? static_cast<std::int8_t>(index) : -128;
        }
    }
    return mask;
}

template <int Odd, Channel Low, Channel High>
constexpr ShuffleMask kPairMasks[3] = {PairMask(Odd, Low, High, 0), PairMask(Odd, Low, High, 1),
                                       PairMask(Odd, Low, High, 2)};

// Signed weights for the low and the high byte of each 16-bit lane.
constexpr short BytePair(int low, int high)
{
    return static_cast<short>((low & 0xFF) | ((high & 0xFF) << 8));
}
constexpr short kLumaOfRg = BytePair(66, 62);
constexpr short kLumaOfGb = BytePair(67, 25);
constexpr short kBlueDifferenceOfRg = BytePair(-38, -74);
constexpr short kBlueDifferenceOfGb = BytePair(0, 112);
constexpr short kRedDifferenceOfRg = BytePair(112, -94);
constexpr short kRedDifferenceOfGb = BytePair(0, -18);
constexpr short kLumaOffset = 4224;
constexpr short kChromaOffset = static_cast<short>(32896);

// x86-64-v2 (SSSE3): one block per vector.

[[VEYRA_X86_64_V2]] inline __m128i Load128(const void* bytes)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(bytes));
}

template <int Odd, Channel Low, Channel High>
[[VEYRA_X86_64_V2]] inline __m128i Pairs128(const __m128i (&parts)[3])
{
    const auto& masks = kPairMasks<Odd, Low, High>;
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(parts[0], Load128(masks[0].data())),
                                     _mm_shuffle_epi8(parts[1], Load128(masks[1].data()))),
                        _mm_shuffle_epi8(parts[2], Load128(masks[2].data())));
}

[[VEYRA_X86_64_V2]] inline __m128i WeightedSum128(__m128i rg, short rgWeights, __m128i gb,
                                                  short gbWeights, short offset)
{
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(rg, _mm_set1_epi16(rgWeights)),
                                      _mm_maddubs_epi16(gb, _mm_set1_epi16(gbWeights)));
    return _mm_add_epi16(sum, _mm_set1_epi16(offset));
}

// x86-64-v3 (AVX2): two blocks per vector, one in each 128-bit lane, since
// AVX2 shuffles bytes only within a lane.

[[VEYRA_X86_64_V3]] inline __m256i LoadPart256(const std::uint8_t* blocks, int part)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * part));
    const __m128i second =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + kBlockBytes + 16 * part));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

[[VEYRA_X86_64_V3]] inline __m256i Mask256(const ShuffleMask& mask)
{
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data())));
}

template <int Odd, Channel Low, Channel High>
[[VEYRA_X86_64_V3]] inline __m256i Pairs256(const __m256i (&parts)[3])
{
    const auto& masks = kPairMasks<Odd, Low, High>;
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(parts[0], Mask256(masks[0])),
                                           _mm256_shuffle_epi8(parts[1], Mask256(masks[1]))),
                           _mm256_shuffle_epi8(parts[2], Mask256(masks[2])));
}

[[VEYRA_X86_64_V3]] inline __m256i WeightedSum256(__m256i rg, short rgWeights, __m256i gb,
                                                  short gbWeights, short offset)
{
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(rg, _mm256_set1_epi16(rgWeights)),
                                         _mm256_maddubs_epi16(gb, _mm256_set1_epi16(gbWeights)));
    return _mm256_add_epi16(sum, _mm256_set1_epi16(offset));
}

}  // namespace

[[gnu::target("arch=x86-64-v2")]] std::size_t PackBgrPairsX86V2(const std::uint8_t* bgr,
                                                                std::uint8_t* yuy2,
                                                                std::size_t pairs)
{
    const std::size_t blocks = pairs * 2 / kBlockPixels;
    const __m128i highBytes = _mm_set1_epi16(static_cast<short>(0xFF00));
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::uint8_t* source = bgr + block * kBlockBytes;
        const __m128i parts[3] = {Load128(source), Load128(source + 16), Load128(source + 32)};
        const __m128i rgEven = Pairs128<0, kRed, kGreen>(parts);
        const __m128i rgOdd = Pairs128<1, kRed, kGreen>(parts);
        const __m128i gbEven = Pairs128<0, kGreen, kBlue>(parts);
        const __m128i gbOdd = Pairs128<1, kGreen, kBlue>(parts);
        const __m128i luma0 = WeightedSum128(rgEven, kLumaOfRg, gbEven, kLumaOfGb, kLumaOffset);
        const __m128i luma1 = WeightedSum128(rgOdd, kLumaOfRg, gbOdd, kLumaOfGb, kLumaOffset);
        const __m128i u =
            WeightedSum128(rgEven, kBlueDifferenceOfRg, gbEven, kBlueDifferenceOfGb, kChromaOffset);
        const __m128i v =
            WeightedSum128(rgEven, kRedDifferenceOfRg, gbEven, kRedDifferenceOfGb, kChromaOffset);
        const __m128i y = _mm_or_si128(_mm_srli_epi16(luma0, 8), _mm_and_si128(luma1, highBytes));
        const __m128i uv = _mm_or_si128(_mm_srli_epi16(u, 8), _mm_and_si128(v, highBytes));
        auto* out = reinterpret_cast<__m128i*>(yuy2 + block * kBlockPixels * 2);
        _mm_storeu_si128(out, _mm_unpacklo_epi8(y, uv));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(y, uv));
    }
    return blocks * kBlockPixels / 2;
}

[[gnu::target("arch=x86-64-v3")]] std::size_t PackBgrPairsX86V3(const std::uint8_t* bgr,
                                                                std::uint8_t* yuy2,
                                                                std::size_t pairs)
{
    const std::size_t steps = pairs * 2 / (2 * kBlockPixels);
    const __m256i highBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
    for (std::size_t step = 0; step < steps; ++step) {
        const std::uint8_t* source = bgr + step * 2 * kBlockBytes;
        const __m256i parts[3] = {LoadPart256(source, 0), LoadPart256(source, 1),
                                  LoadPart256(source, 2)};
        const __m256i rgEven = Pairs256<0, kRed, kGreen>(parts);
        const __m256i rgOdd = Pairs256<1, kRed, kGreen>(parts);
        const __m256i gbEven = Pairs256<0, kGreen, kBlue>(parts);
        const __m256i gbOdd = Pairs256<1, kGreen, kBlue>(parts);
        const __m256i luma0 = WeightedSum256(rgEven, kLumaOfRg, gbEven, kLumaOfGb, kLumaOffset);
        const __m256i luma1 = WeightedSum256(rgOdd, kLumaOfRg, gbOdd, kLumaOfGb, kLumaOffset);
        const __m256i u =
            WeightedSum256(rgEven, kBlueDifferenceOfRg, gbEven, kBlueDifferenceOfGb, kChromaOffset);
        const __m256i v =
            WeightedSum256(rgEven, kRedDifferenceOfRg, gbEven, kRedDifferenceOfGb, kChromaOffset);
        const __m256i y =
            _mm256_or_si256(_mm256_srli_epi16(luma0, 8), _mm256_and_si256(luma1, highBytes));
        const __m256i uv = _mm256_or_si256(_mm256_srli_epi16(u, 8), _mm256_and_si256(v, highBytes));
        // Each lane holds the 32 output bytes of its own block; storing the
        // halves directly spares two cross-lane shuffles.
        const __m256i low = _mm256_unpacklo_epi8(y, uv);
        const __m256i high = _mm256_unpackhi_epi8(y, uv);
        auto* out = reinterpret_cast<__m128i*>(yuy2 + step * 2 * kBlockPixels * 2);
        _mm_storeu_si128(out, _mm256_castsi256_si128(low));
        _mm_storeu_si128(out + 1, _mm256_castsi256_si128(high));
        _mm_storeu_si128(out + 2, _mm256_extracti128_si256(low, 1));
        _mm_storeu_si128(out + 3, _mm256_extracti128_si256(high, 1));
    }
    return steps * kBlockPixels;
}

#endif
