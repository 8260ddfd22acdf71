// The packing: a scalar form that defines the bytes, and the processor-level
// kernels that pack the bulk of the image faster with the same bytes.

#include "transform/Yuy2Packing.h"

#include "transform/Yuy2PackingX86.h"

#include <algorithm>
#include <cstddef>

namespace {

int Luma(int b, int g, int r)
{
    return std::min(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 255);
}

int BlueDifference(int b, int g, int r)
{
    return std::clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128, 0, 255);
}

int RedDifference(int b, int g, int r)
{
    return std::clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 0, 255);
}

// Pairs [first, last): chroma from the first pixel of each pair.
void PackPairsScalar(const std::uint8_t* bgr, std::uint8_t* yuy2, std::size_t first,
                     std::size_t last)
{
    for (std::size_t pair = first; pair < last; ++pair) {
        const std::uint8_t* p = bgr + pair * 6;
        std::uint8_t* out = yuy2 + pair * 4;
        out[0] = static_cast<std::uint8_t>(Luma(p[0], p[1], p[2]));
        out[1] = static_cast<std::uint8_t>(BlueDifference(p[0], p[1], p[2]));
        out[2] = static_cast<std::uint8_t>(Luma(p[3], p[4], p[5]));
        out[3] = static_cast<std::uint8_t>(RedDifference(p[0], p[1], p[2]));
    }
}

// Packs the leading pairs that the level's kernel takes; answers how many.
std::size_t PackBulk([[maybe_unused]] ProcessorLevel level,
                     [[maybe_unused]] const std::uint8_t* bgr, [[maybe_unused]] std::uint8_t* yuy2,
                     [[maybe_unused]] std::size_t pairs)
{
#if defined(__x86_64__)
    switch (level) {
        case ProcessorLevel::X86_64_V2:
            return PackBgrPairsX86V2(bgr, yuy2, pairs);
        case ProcessorLevel::X86_64_V3:
            return PackBgrPairsX86V3(bgr, yuy2, pairs);
        case ProcessorLevel::Portable:
            break;
    }
#endif
    return 0;
}

}  // namespace

// The pixel count is taken in 64 bits, so no image size wraps around. With an
// odd count the last pixel has no partner: of its pair only Y0 and U fit into
// width × height × 2 bytes, so those two are written and nothing beyond.
int PackBgrToYuy2On(ProcessorLevel level, const std::uint8_t* bgr, std::uint8_t* yuy2,
                    std::uint32_t width, std::uint32_t height)
{
    const std::size_t pixels = std::size_t{width} * height;
    const std::size_t pairs = pixels / 2;
    const std::size_t packed = ProcessorRuns(level) ? PackBulk(level, bgr, yuy2, pairs) : 0;
    PackPairsScalar(bgr, yuy2, packed, pairs);
    if (pixels % 2 != 0) {
        const std::uint8_t* p = bgr + pairs * 6;
        std::uint8_t* out = yuy2 + pairs * 4;
        out[0] = static_cast<std::uint8_t>(Luma(p[0], p[1], p[2]));
        out[1] = static_cast<std::uint8_t>(BlueDifference(p[0], p[1], p[2]));
    }
    return 0;
}

int PackBgrToYuy2(const std::uint8_t* bgr, std::uint8_t* yuy2, std::uint32_t width,
                  std::uint32_t height)
{
    static const ProcessorLevel fastest = FastestProcessorLevel();
    return PackBgrToYuy2On(fastest, bgr, yuy2, width, height);
}
