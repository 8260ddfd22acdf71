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

bool Runs(Yuy2PackingPath path)
{
#if defined(__x86_64__)
    switch (path) {
        case Yuy2PackingPath::Portable:
            return true;
        case Yuy2PackingPath::X86_64_V2:
            return __builtin_cpu_supports("x86-64-v2");
        case Yuy2PackingPath::X86_64_V3:
            return __builtin_cpu_supports("x86-64-v3");
    }
    return false;
#else
    return path == Yuy2PackingPath::Portable;
#endif
}

// Packs the leading pairs that the path's kernel takes; answers how many.
std::size_t PackBulk([[maybe_unused]] Yuy2PackingPath path,
                     [[maybe_unused]] const std::uint8_t* bgr, [[maybe_unused]] std::uint8_t* yuy2,
                     [[maybe_unused]] std::size_t pairs)
{
#if defined(__x86_64__)
    switch (path) {
        case Yuy2PackingPath::X86_64_V2:
            return PackBgrPairsX86V2(bgr, yuy2, pairs);
        case Yuy2PackingPath::X86_64_V3:
            return PackBgrPairsX86V3(bgr, yuy2, pairs);
        case Yuy2PackingPath::Portable:
            break;
    }
#endif
    return 0;
}

Yuy2PackingPath FastestPath()
{
    const std::vector<Yuy2PackingPath> paths = SupportedYuy2PackingPaths();
    return paths.back();
}

}  // namespace

std::vector<Yuy2PackingPath> SupportedYuy2PackingPaths()
{
    std::vector<Yuy2PackingPath> paths;
    for (Yuy2PackingPath path :
         {Yuy2PackingPath::Portable, Yuy2PackingPath::X86_64_V2, Yuy2PackingPath::X86_64_V3}) {
        if (Runs(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// The pixel count is taken in 64 bits, so no image size wraps around. With an
// odd count the last pixel has no partner: of its pair only Y0 and U fit into
// width × height × 2 bytes, so those two are written and nothing beyond.
int PackBgrToYuy2On(Yuy2PackingPath path, const std::uint8_t* bgr, std::uint8_t* yuy2,
                    std::uint32_t width, std::uint32_t height)
{
    const std::size_t pixels = std::size_t{width} * height;
    const std::size_t pairs = pixels / 2;
    const std::size_t packed = Runs(path) ? PackBulk(path, bgr, yuy2, pairs) : 0;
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
    static const Yuy2PackingPath fastest = FastestPath();
    return PackBgrToYuy2On(fastest, bgr, yuy2, width, height);
}
