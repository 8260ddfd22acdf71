// The BGR to YUY2 packing: the BT.601 values of known colours, and the same
// bytes as a plain scalar reference on every path this processor runs.

#include "transform/Yuy2Packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The packing written out as defined, pixel pair by pixel pair. A lone last
// pixel gives only Y0 and U, which is all that width × height × 2 bytes hold.
Bytes ReferencePacking(const Bytes& bgr)
{
    const auto clamp = [](int value) {
        return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    };
    const std::size_t pixels = bgr.size() / 3;
    Bytes yuy2(pixels * 2);
    for (std::size_t pixel = 0; pixel < pixels; pixel += 2) {
        const int b0 = bgr[pixel * 3];
        const int g0 = bgr[pixel * 3 + 1];
        const int r0 = bgr[pixel * 3 + 2];
        yuy2[pixel * 2] = clamp(((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
        yuy2[pixel * 2 + 1] = clamp(((-38 * r0 - 74 * g0 + 112 * b0 + 128) >> 8) + 128);
        if (pixel + 1 < pixels) {
            const int b1 = bgr[pixel * 3 + 3];
            const int g1 = bgr[pixel * 3 + 4];
            const int r1 = bgr[pixel * 3 + 5];
            yuy2[pixel * 2 + 2] = clamp(((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
            yuy2[pixel * 2 + 3] = clamp(((112 * r0 - 94 * g0 - 18 * b0 + 128) >> 8) + 128);
        }
    }
    return yuy2;
}

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 64;

// Packs into a destination followed by guard bytes, and checks that the
// packing wrote none of them; gives the packed bytes.
Bytes Pack(ProcessorLevel level, const Bytes& bgr, std::uint32_t width, std::uint32_t height)
{
    const std::size_t size = std::size_t{width} * height * 2;
    Bytes destination(size + kGuardBytes, kGuard);
    EXPECT_EQ(PackBgrToYuy2On(level, bgr.data(), destination.data(), width, height), 0);
    EXPECT_TRUE(std::all_of(destination.begin() + size, destination.end(),
                            [](std::uint8_t byte) { return byte == kGuard; }));
    destination.resize(size);
    return destination;
}

class Yuy2PackingPathTest : public testing::TestWithParam<ProcessorLevel> {};

TEST_P(Yuy2PackingPathTest, KnownColoursGiveTheirBt601Values)
{
    struct Case {
        std::uint8_t b, g, r;
        std::uint8_t y, u, v;
    };
    for (const Case& c : {Case{0, 0, 0, 16, 128, 128}, Case{255, 255, 255, 235, 128, 128},
                          Case{0, 0, 255, 82, 90, 240}, Case{255, 0, 0, 41, 240, 110},
                          Case{0, 255, 0, 144, 54, 34}}) {
        SCOPED_TRACE(testing::Message() << int{c.b} << "," << int{c.g} << "," << int{c.r});
        // Enough pairs of the colour to pass through every kernel's blocks.
        const std::uint32_t width = 64;
        Bytes bgr;
        for (std::uint32_t i = 0; i < width; ++i) {
            bgr.insert(bgr.end(), {c.b, c.g, c.r});
        }
        const Bytes yuy2 = Pack(GetParam(), bgr, width, 1);
        for (std::uint32_t pair = 0; pair < width / 2; ++pair) {
            ASSERT_EQ(yuy2[pair * 4], c.y);
            ASSERT_EQ(yuy2[pair * 4 + 1], c.u);
            ASSERT_EQ(yuy2[pair * 4 + 2], c.y);
            ASSERT_EQ(yuy2[pair * 4 + 3], c.v);
        }
    }
}

TEST_P(Yuy2PackingPathTest, ChromaComesFromTheFirstPixelOfEachPair)
{
    const Bytes pair = {0, 0, 255, 255, 255, 255};
    EXPECT_EQ(Pack(GetParam(), pair, 2, 1), (Bytes{82, 90, 235, 240}));
    // The same pair throughout a row long enough for the vector kernels.
    Bytes row;
    for (int i = 0; i < 48; ++i) {
        row.insert(row.end(), pair.begin(), pair.end());
    }
    const Bytes yuy2 = Pack(GetParam(), row, 96, 1);
    for (std::size_t i = 0; i < yuy2.size(); i += 4) {
        ASSERT_EQ(Bytes(yuy2.begin() + i, yuy2.begin() + i + 4), (Bytes{82, 90, 235, 240}));
    }
}

TEST_P(Yuy2PackingPathTest, EmptyImageWritesNothing)
{
    const Bytes bgr(48, 7);
    for (const auto& [width, height] :
         {std::pair<std::uint32_t, std::uint32_t>{0, 720}, {1280, 0}, {0, 0}}) {
        Bytes destination(64, kGuard);
        EXPECT_EQ(PackBgrToYuy2On(GetParam(), bgr.data(), destination.data(), width, height), 0);
        EXPECT_TRUE(std::all_of(destination.begin(), destination.end(),
                                [](std::uint8_t byte) { return byte == kGuard; }));
    }
}

// Sizes around the kernels' blocks of 16 and 32 pixels, odd pixel counts, and
// a camera frame. The images hold exactly width × height × 3 bytes, so under
// AddressSanitizer a read past them fails too.
TEST_P(Yuy2PackingPathTest, MatchesTheReferenceOnRandomAndExtremeImages)
{
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {1, 1},  {2, 1},  {3, 1},  {15, 1}, {16, 1},  {17, 1},   {31, 1},    {32, 1},
        {33, 1}, {47, 3}, {64, 2}, {65, 3}, {101, 7}, {641, 11}, {1280, 720}};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::bernoulli_distribution bright(0.5);
    for (const auto& [width, height] : sizes) {
        for (const bool extremes : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << width << "x" << height << (extremes ? " of 0 and 255" : " random"));
            Bytes bgr(std::size_t{width} * height * 3);
            for (std::uint8_t& byte : bgr) {
                byte = extremes ? (bright(random) ? 255 : 0)
                                : static_cast<std::uint8_t>(anyByte(random));
            }
            ASSERT_EQ(Pack(GetParam(), bgr, width, height), ReferencePacking(bgr));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPathThisProcessorRuns, Yuy2PackingPathTest,
                         testing::ValuesIn(SupportedProcessorLevels()),
                         [](const testing::TestParamInfo<ProcessorLevel>& info) {
                             return ProcessorLevelName(info.param);
                         });

TEST(Yuy2Packing, PortablePathRunsEverywhere)
{
    const std::vector<ProcessorLevel> paths = SupportedProcessorLevels();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), ProcessorLevel::Portable);
}

TEST(Yuy2Packing, DefaultEntryGivesTheReferenceBytes)
{
    std::mt19937 random(7);
    Bytes bgr(641 * 11 * 3);
    for (std::uint8_t& byte : bgr) {
        byte = static_cast<std::uint8_t>(random());
    }
    Bytes yuy2(641 * 11 * 2);
    EXPECT_EQ(PackBgrToYuy2(bgr.data(), yuy2.data(), 641, 11), 0);
    EXPECT_EQ(yuy2, ReferencePacking(bgr));
}

}  // namespace
