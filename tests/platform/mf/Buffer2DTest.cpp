/*
 * Checks that the two views of a 2D media buffer, flat bytes through IMFMediaBuffer and scan lines
 * through IMF2DBuffer, agree on one block of memory. New2DBuffer creates the object and hands out
 * both interfaces. The parameterised suite sends the rows of a format table through a size check
 * and through a check that writes by scan line and reads back flat. The fixture tests use a small
 * YUY2 buffer for lock exclusion, scan line queries and contiguous copies, and the last test
 * covers refused creation arguments. Both views share one lock state, so a test has to release one
 * kind of lock before taking the other.
 */
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

constexpr HRESULT kNotLocked = MakeHResult(0x8007009E);        // ERROR_WAS_UNLOCKED
constexpr HRESULT kInvalidFunction = MakeHResult(0x80070001);  // ERROR_INVALID_FUNCTION

// Both pointers refer to the same object and each holds its own reference, so a lock taken through
// one is visible through the other.
struct Buffer2D {
    ComPtr<IMFMediaBuffer> flat;
    ComPtr<IMF2DBuffer> rows;
};

Buffer2D New2DBuffer(DWORD width, DWORD height, DWORD fourcc, BOOL bottomUp)
{
    IMFMediaBuffer* raw = nullptr;
    EXPECT_EQ(MFCreate2DMediaBuffer(width, height, fourcc, bottomUp, &raw), S_OK);
    Buffer2D buffer;
    // Attach takes over the reference that the create call returned, without adding another.
    buffer.flat = ComPtr<IMFMediaBuffer>::Attach(raw);
    // When creation fails both pointers stay empty, which is why the layout tests assert on rows
    // before using either of them.
    if (buffer.flat) {
        EXPECT_EQ(buffer.flat.As(&buffer.rows), S_OK);
    }
    return buffer;
}

// Expected layout of one format and size. The pitch is the signed byte distance from one scan line
// to the next, negative for bottom-up rows, and the length covers the whole allocation including
// any chroma planes.
struct LayoutCase {
    const char* name;
    DWORD fourcc;
    DWORD width;
    DWORD height;
    BOOL bottomUp;
    LONG pitch;
    DWORD length;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const LayoutCase& row, std::ostream* out)
{
    *out << row.name;
}

class Buffer2DLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Buffer2DLayoutTest, HasThePitchAndLengthOfItsFormat)
{
    const LayoutCase& row = GetParam();
    Buffer2D buffer = New2DBuffer(row.width, row.height, row.fourcc, row.bottomUp);
    ASSERT_TRUE(buffer.rows);
    DWORD max = 0;
    DWORD current = 0;
    DWORD contiguous = 0;
    BOOL isContiguous = FALSE;
    EXPECT_EQ(buffer.flat->GetMaxLength(&max), S_OK);
    EXPECT_EQ(buffer.flat->GetCurrentLength(&current), S_OK);
    EXPECT_EQ(buffer.rows->GetContiguousLength(&contiguous), S_OK);
    EXPECT_EQ(buffer.rows->IsContiguousFormat(&isContiguous), S_OK);
    EXPECT_EQ(max, row.length);
    EXPECT_EQ(current, row.length);
    EXPECT_EQ(contiguous, row.length);
    EXPECT_TRUE(isContiguous);

    BYTE* scanline0 = nullptr;
    LONG pitch = 0;
    ASSERT_EQ(buffer.rows->Lock2D(&scanline0, &pitch), S_OK);
    EXPECT_EQ(pitch, row.pitch);
    EXPECT_EQ(buffer.rows->Unlock2D(), S_OK);
}

// Every scan line written through Lock2D lies inside the allocation, and Lock
// shows the rows in memory order: top first for a top-down buffer, bottom
// first for a bottom-up one.
TEST_P(Buffer2DLayoutTest, ScanLinesLandInsideTheMemoryInOrder)
{
    const LayoutCase& row = GetParam();
    Buffer2D buffer = New2DBuffer(row.width, row.height, row.fourcc, row.bottomUp);
    ASSERT_TRUE(buffer.rows);
    // The magnitude of the pitch includes row padding, so the fill below writes the padding too.
    // For Rgb24 at width 3 that is 12 bytes, of which 9 are pixels.
    const DWORD rowBytes = static_cast<DWORD>(std::abs(row.pitch));

    // The flat lock only serves to learn the base address. It must be released before Lock2D,
    // which is refused while a flat lock is held, and the later comparisons rely on the memory
    // staying in place between locks.
    BYTE* memory = nullptr;
    ASSERT_EQ(buffer.flat->Lock(&memory, nullptr, nullptr), S_OK);
    buffer.flat->Unlock();

    BYTE* scanline0 = nullptr;
    LONG pitch = 0;
    ASSERT_EQ(buffer.rows->Lock2D(&scanline0, &pitch), S_OK);
    for (DWORD line = 0; line < row.height; ++line) {
        BYTE* start = scanline0 + static_cast<std::ptrdiff_t>(pitch) * line;
        ASSERT_GE(start, memory) << "scan line " << line;
        ASSERT_LE(start + rowBytes, memory + row.length) << "scan line " << line;
        // Counting from 1 keeps 0 out of the written rows, so untouched bytes remain recognisable.
        std::fill(start, start + rowBytes, static_cast<BYTE>(line + 1));
    }
    ASSERT_EQ(buffer.rows->Unlock2D(), S_OK);

    BYTE* data = nullptr;
    ASSERT_EQ(buffer.flat->Lock(&data, nullptr, nullptr), S_OK);
    for (DWORD memoryRow = 0; memoryRow < row.height; ++memoryRow) {
        // With three bottom-up rows, memory row 0 must hold 3, the mark of the last scan line, and
        // memory row 2 must hold 1. Top-down rows simply count 1, 2, 3.
        const BYTE expected =
            static_cast<BYTE>(row.bottomUp ? row.height - memoryRow : memoryRow + 1);
        for (DWORD column = 0; column < rowBytes; ++column) {
            ASSERT_EQ(data[memoryRow * rowBytes + column], expected)
                << "memory row " << memoryRow << " column " << column;
        }
    }
    // Only formats with separate chroma planes have bytes left here. Nv12 at 4x4 has 16 bytes of
    // rows in a length of 24, so 8 bytes must still be zero; for packed formats the loop does not
    // run.
    for (DWORD offset = row.height * rowBytes; offset < row.length; ++offset) {
        ASSERT_EQ(data[offset], 0) << "chroma byte " << offset;
    }
    buffer.flat->Unlock();
}

// The numbers follow from the formats. YUY2 takes 2 bytes a pixel: 4 * 2 = 8 a row, 24 for three
// rows. Rgb24 rows are padded to a multiple of 4, so 3 * 3 = 9 becomes 12. For planar formats the
// pitch is that of the luma rows alone: Yv12 at 5x3 has 15 luma bytes plus two chroma planes of 3
// * 2 = 6, which makes 27.
INSTANTIATE_TEST_SUITE_P(
    Formats, Buffer2DLayoutTest,
    ::testing::Values(LayoutCase{"Yuy2TopDown", MFVideoFormat_YUY2.Data1, 4, 3, FALSE, 8, 24},
                      LayoutCase{"Yuy2BottomUp", MFVideoFormat_YUY2.Data1, 4, 3, TRUE, -8, 24},
                      LayoutCase{"Rgb24PaddedRowsTopDown", D3DFMT_R8G8B8, 3, 2, FALSE, 12, 24},
                      LayoutCase{"Rgb24PaddedRowsBottomUp", D3DFMT_R8G8B8, 3, 2, TRUE, -12, 24},
                      LayoutCase{"Rgb32BottomUp", D3DFMT_X8R8G8B8, 2, 2, TRUE, -8, 16},
                      LayoutCase{"Mjpg", MFVideoFormat_MJPG.Data1, 4, 2, FALSE, 8, 16},
                      LayoutCase{"Nv12", MFVideoFormat_NV12.Data1, 4, 4, FALSE, 4, 24},
                      LayoutCase{"I420", MFVideoFormat_I420.Data1, 6, 2, FALSE, 6, 18},
                      LayoutCase{"Yv12OddSizeRoundsChromaUp", MFVideoFormat_YV12.Data1, 5, 3, FALSE,
                                 5, 27}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

class Buffer2DTest : public ::testing::Test {
protected:
    // Four YUY2 pixels by two rows give a pitch of 8 and 16 bytes in all, the size the copy test
    // counts on.
    Buffer2D buffer_ = New2DBuffer(4, 2, MFVideoFormat_YUY2.Data1, FALSE);
};

TEST_F(Buffer2DTest, FlatAndRowLocksExcludeEachOther)
{
    BYTE* data = nullptr;
    LONG pitch = 0;
    ASSERT_EQ(buffer_.flat->Lock(&data, nullptr, nullptr), S_OK);
    EXPECT_EQ(buffer_.rows->Lock2D(&data, &pitch), MF_E_INVALIDREQUEST);
    ASSERT_EQ(buffer_.flat->Unlock(), S_OK);

    ASSERT_EQ(buffer_.rows->Lock2D(&data, &pitch), S_OK);
    EXPECT_EQ(buffer_.flat->Lock(&data, nullptr, nullptr), MF_E_INVALIDREQUEST);
    // Row locks nest: this second one succeeds and needs an Unlock2D of its own, so only the third
    // unlock below reports that nothing is locked.
    ASSERT_EQ(buffer_.rows->Lock2D(&data, &pitch), S_OK);
    ASSERT_EQ(buffer_.rows->Unlock2D(), S_OK);
    ASSERT_EQ(buffer_.rows->Unlock2D(), S_OK);
    EXPECT_EQ(buffer_.rows->Unlock2D(), kNotLocked);

    // The surplus unlock must not have upset the lock count, or this flat lock would fail.
    EXPECT_EQ(buffer_.flat->Lock(&data, nullptr, nullptr), S_OK);
    EXPECT_EQ(buffer_.flat->Unlock(), S_OK);
}

TEST_F(Buffer2DTest, ScanLineAndPitchAreKnownOnlyWhileLockedAsRows)
{
    BYTE* scanline0 = nullptr;
    LONG pitch = 0;
    EXPECT_EQ(buffer_.rows->GetScanline0AndPitch(&scanline0, &pitch), kInvalidFunction);

    BYTE* locked = nullptr;
    LONG lockedPitch = 0;
    ASSERT_EQ(buffer_.rows->Lock2D(&locked, &lockedPitch), S_OK);
    EXPECT_EQ(buffer_.rows->GetScanline0AndPitch(&scanline0, &pitch), S_OK);
    EXPECT_EQ(scanline0, locked);
    EXPECT_EQ(pitch, lockedPitch);
    buffer_.rows->Unlock2D();

    BYTE* data = nullptr;
    buffer_.flat->Lock(&data, nullptr, nullptr);
    // A flat lock does not count as a row lock, so the query fails just as it does on an unlocked
    // buffer.
    EXPECT_EQ(buffer_.rows->GetScanline0AndPitch(&scanline0, &pitch), kInvalidFunction);
    buffer_.flat->Unlock();
}

TEST_F(Buffer2DTest, ContiguousCopiesRoundTrip)
{
    const std::vector<BYTE> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // One byte short of the 16 is refused in both directions, but with different codes:
    // E_INVALIDARG when copying in, MF_E_BUFFERTOOSMALL when copying out.
    EXPECT_EQ(buffer_.rows->ContiguousCopyFrom(source.data(), 15), E_INVALIDARG);
    ASSERT_EQ(buffer_.rows->ContiguousCopyFrom(source.data(), 16), S_OK);
    EXPECT_EQ(CurrentBytes(buffer_.flat.Get()), std::string(source.begin(), source.end()));

    std::vector<BYTE> copy(16);
    EXPECT_EQ(buffer_.rows->ContiguousCopyTo(copy.data(), 15), MF_E_BUFFERTOOSMALL);
    ASSERT_EQ(buffer_.rows->ContiguousCopyTo(copy.data(), 16), S_OK);
    EXPECT_EQ(copy, source);
}

TEST(Buffer2DCreationTest, RefusesWhatItCannotLayOut)
{
    IMFMediaBuffer* buffer = nullptr;
    // H.264 is a compressed stream with no fixed row size, so no pitch can be derived for it.
    EXPECT_EQ(MFCreate2DMediaBuffer(4, 4, MFVideoFormat_H264.Data1, FALSE, &buffer),
              MF_E_INVALIDMEDIATYPE);
    // The same NV12 size is accepted top-down in the layout table; it is the bottom-up flag that
    // is refused here.
    EXPECT_EQ(MFCreate2DMediaBuffer(4, 4, MFVideoFormat_NV12.Data1, TRUE, &buffer), E_INVALIDARG);
    // 65536 * 65536 * 4 is 2^34 bytes, more than a DWORD length can express.
    EXPECT_EQ(MFCreate2DMediaBuffer(65536, 65536, D3DFMT_X8R8G8B8, FALSE, &buffer), E_INVALIDARG);
    // The pointer started as null, so this shows that none of the refused calls stored anything in
    // it.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(MFCreate2DMediaBuffer(4, 4, MFVideoFormat_YUY2.Data1, FALSE, nullptr), E_POINTER);
}

}  // namespace
