/*
 * Checks the minimum stride that MFGetStrideForBitmapInfoHeader answers for a format and a width,
 * and the codes it refuses with. One parameterised test runs over a table of rows, while plain
 * tests cover unknown formats, a stride too large for a LONG and a null out pointer.
 */
#include "platform/mf/MfApi.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct StrideCase {
    const char* name;
    DWORD format;
    DWORD width;
    LONG stride;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside StrideCase;
// failures then show the row's name.
void PrintTo(const StrideCase& row, std::ostream* out)
{
    *out << row.name;
}

class StrideTest : public ::testing::TestWithParam<StrideCase> {};

TEST_P(StrideTest, AnswersTheMinimumStride)
{
    // No row expects -1, so a call that succeeds without writing the stride fails even for the
    // zero width.
    LONG stride = -1;
    ASSERT_EQ(MFGetStrideForBitmapInfoHeader(GetParam().format, GetParam().width, &stride), S_OK);
    EXPECT_EQ(stride, GetParam().stride);
}

// RGB rows round up to four bytes: width 5 takes 15 bytes and gives 16. YUY2 rounds to pixel pairs
// of four bytes, so width 3 gives 8, while NV12 at width 3 stays at 3. The names become test names
// and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Formats, StrideTest,
    ::testing::Values(StrideCase{"Rgb24Width1PadsToDword", D3DFMT_R8G8B8, 1, 4},
                      StrideCase{"Rgb24Width3PadsToDword", D3DFMT_R8G8B8, 3, 12},
                      StrideCase{"Rgb24Width4IsAligned", D3DFMT_R8G8B8, 4, 12},
                      StrideCase{"Rgb24Width5", D3DFMT_R8G8B8, 5, 16},
                      StrideCase{"Rgb32", D3DFMT_X8R8G8B8, 3, 12},
                      StrideCase{"Argb32", D3DFMT_A8R8G8B8, 5, 20},
                      StrideCase{"Yuy2", MFVideoFormat_YUY2.Data1, 640, 1280},
                      StrideCase{"Yuy2OddWidthTakesAWholePair", MFVideoFormat_YUY2.Data1, 3, 8},
                      StrideCase{"Uyvy", MFVideoFormat_UYVY.Data1, 2, 4},
                      StrideCase{"Nv12", MFVideoFormat_NV12.Data1, 3, 3},
                      StrideCase{"I420", MFVideoFormat_I420.Data1, 640, 640},
                      StrideCase{"Iyuv", MFVideoFormat_IYUV.Data1, 641, 641},
                      StrideCase{"Yv12", MFVideoFormat_YV12.Data1, 1280, 1280},
                      StrideCase{"MjpgAsPacked16Bit", MFVideoFormat_MJPG.Data1, 641, 1282},
                      StrideCase{"ZeroWidth", MFVideoFormat_YUY2.Data1, 0, 0}),
    [](const ::testing::TestParamInfo<StrideCase>& info) { return info.param.name; });

TEST(StrideErrorsTest, UnknownFormatsAreRefused)
{
    LONG stride = 0;
    EXPECT_EQ(MFGetStrideForBitmapInfoHeader(MFVideoFormat_H264.Data1, 640, &stride),
              MF_E_INVALIDMEDIATYPE);
    EXPECT_EQ(MFGetStrideForBitmapInfoHeader(0, 640, &stride), MF_E_INVALIDMEDIATYPE);
}

TEST(StrideErrorsTest, StridesBeyondALongAreRefused)
{
    LONG stride = 0;
    // Four bytes for each of 4294967295 pixels is far beyond 2147483647, the largest LONG.
    EXPECT_EQ(MFGetStrideForBitmapInfoHeader(D3DFMT_X8R8G8B8, 0xFFFFFFFFu, &stride), E_INVALIDARG);
}

TEST(StrideErrorsTest, NeedsAnOutPointer)
{
    EXPECT_EQ(MFGetStrideForBitmapInfoHeader(D3DFMT_X8R8G8B8, 1, nullptr), E_POINTER);
}

}  // namespace
