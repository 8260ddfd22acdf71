/*
 * Checks how media types compare, how they report compression and how they answer for their major
 * type. Types are written as short lists of named attribute items, which TypeWith turns into real
 * objects, so that the tables read as pairs of lists and expected results. The IsEqual table pins
 * down both the return code and the flag bits, the compression table shows which attribute
 * decides, and single tests cover null arguments and refused representations.
 */
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

#include <ostream>

#include <variant>
#include <vector>

namespace {

// One attribute to set. The alternative held by the variant selects the setter, so UINT32{1} and
// UINT64{1} under one key make attributes of different types.
struct TypeItem {
    GUID key;
    std::variant<GUID, UINT32, UINT64, std::vector<UINT8>> value;
};
using TypeItems = std::vector<TypeItem>;

// Applies the items in list order to an empty type, so a key listed twice would end up with its
// later value.
ComPtr<IMFMediaType> TypeWith(const TypeItems& items)
{
    ComPtr<IMFMediaType> type = NewMediaType();
    for (const TypeItem& item : items) {
        if (const auto* guid = std::get_if<GUID>(&item.value)) {
            type->SetGUID(item.key, *guid);
        } else if (const auto* u32 = std::get_if<UINT32>(&item.value)) {
            type->SetUINT32(item.key, *u32);
        } else if (const auto* u64 = std::get_if<UINT64>(&item.value)) {
            type->SetUINT64(item.key, *u64);
        } else {
            const auto& blob = std::get<std::vector<UINT8>>(item.value);
            type->SetBlob(item.key, blob.data(), static_cast<UINT32>(blob.size()));
        }
    }
    return type;
}

// Puts two 32-bit numbers into one 64-bit attribute, as frame sizes and rates need. The high part
// is widened before the shift, since shifting a 32-bit value by 32 is undefined. Pack(640, 480)
// gives 0x00000280000001E0.
constexpr UINT64 Pack(UINT32 high, UINT32 low)
{
    return (UINT64{high} << 32) | low;
}

const TypeItem Video{MF_MT_MAJOR_TYPE, MFMediaType_Video};
const TypeItem Audio{MF_MT_MAJOR_TYPE, MFMediaType_Audio};
const TypeItem Yuy2{MF_MT_SUBTYPE, MFVideoFormat_YUY2};
const TypeItem Nv12{MF_MT_SUBTYPE, MFVideoFormat_NV12};
const TypeItem Vga{MF_MT_FRAME_SIZE, Pack(640, 480)};
const TypeItem Hd{MF_MT_FRAME_SIZE, Pack(1280, 720)};
const TypeItem Rate30{MF_MT_FRAME_RATE, Pack(30, 1)};
const TypeItem UserData12{MF_MT_USER_DATA, std::vector<UINT8>{1, 2}};
const TypeItem UserData3{MF_MT_USER_DATA, std::vector<UINT8>{3}};
const TypeItem RangeMin30{MF_MT_FRAME_RATE_RANGE_MIN, Pack(30, 1)};
const TypeItem RangeMin15{MF_MT_FRAME_RATE_RANGE_MIN, Pack(15, 1)};
const TypeItem RangeMax30{MF_MT_FRAME_RATE_RANGE_MAX, Pack(30, 1)};

constexpr DWORD kMajor = MF_MEDIATYPE_EQUAL_MAJOR_TYPES;
constexpr DWORD kFormat = MF_MEDIATYPE_EQUAL_FORMAT_TYPES;
constexpr DWORD kData = MF_MEDIATYPE_EQUAL_FORMAT_DATA;
constexpr DWORD kUser = MF_MEDIATYPE_EQUAL_FORMAT_USER_DATA;
// In the table below S_OK goes with all four bits, while an S_FALSE row lacks at least one of
// them.
constexpr DWORD kAll = kMajor | kFormat | kData | kUser;

struct IsEqualCase {
    const char* name;
    TypeItems ours;
    TypeItems theirs;
    HRESULT result;
    DWORD flags;
};

void PrintTo(const IsEqualCase& row, std::ostream* out)
{
    *out << row.name;
}

class IsEqualTest : public ::testing::TestWithParam<IsEqualCase> {};

TEST_P(IsEqualTest, ReportsHowTheTypesDiffer)
{
    const IsEqualCase& row = GetParam();
    ComPtr<IMFMediaType> ours = TypeWith(row.ours);
    ComPtr<IMFMediaType> theirs = TypeWith(row.theirs);
    // Starting with all bits set shows that the error cases really write 0 to the flags.
    DWORD flags = 0xFFFFFFFF;
    EXPECT_EQ(ours->IsEqual(theirs.Get(), &flags), row.result);
    EXPECT_EQ(flags, row.flags);
}

// The data bit holds when the attributes of the smaller type all match in the other, so an extra
// frame size on one side does no harm, while a frame size on one side against a frame rate on the
// other clears it. The major type and subtype count as data too: a different subtype clears both
// the format and the data bit, but a subtype present on one side only clears just the format bit.
// User data has its own bit and leaves the data bit alone. Without a major type on both sides the
// comparison is an error.
INSTANTIATE_TEST_SUITE_P(
    TypePairs, IsEqualTest,
    ::testing::Values(
        IsEqualCase{"Identical", {Video, Yuy2, Vga}, {Video, Yuy2, Vga}, S_OK, kAll},
        IsEqualCase{"OtherMajorType", {Video, Yuy2}, {Audio, Yuy2}, S_FALSE, kFormat | kUser},
        IsEqualCase{"OtherSubtype", {Video, Yuy2}, {Video, Nv12}, S_FALSE, kMajor | kUser},
        IsEqualCase{"SubtypeOnOneSide", {Video, Yuy2}, {Video}, S_FALSE, kMajor | kData | kUser},
        IsEqualCase{"NoSubtypes", {Video}, {Video}, S_OK, kAll},
        IsEqualCase{"OneIsSubset", {Video, Yuy2, Vga}, {Video, Yuy2}, S_OK, kAll},
        IsEqualCase{"OtherFrameSize",
                    {Video, Yuy2, Vga},
                    {Video, Yuy2, Hd},
                    S_FALSE,
                    kMajor | kFormat | kUser},
        IsEqualCase{"NeitherIsSubset",
                    {Video, Yuy2, Vga},
                    {Video, Yuy2, Rate30},
                    S_FALSE,
                    kMajor | kFormat | kUser},
        IsEqualCase{
            "SameUserData", {Video, Yuy2, UserData12}, {Video, Yuy2, UserData12}, S_OK, kAll},
        IsEqualCase{"OtherUserData",
                    {Video, Yuy2, UserData12},
                    {Video, Yuy2, UserData3},
                    S_FALSE,
                    kMajor | kFormat | kData},
        IsEqualCase{"UserDataOnOneSide",
                    {Video, Yuy2, UserData12},
                    {Video, Yuy2},
                    S_FALSE,
                    kMajor | kFormat | kData},
        IsEqualCase{"FrameRateRangeIsLeftOut",
                    {Video, Yuy2, RangeMin30},
                    {Video, Yuy2, RangeMin15, RangeMax30},
                    S_OK,
                    kAll},
        // Counted without the left-out attributes, ours is the smaller type
        // (three against four) and lies within theirs.
        IsEqualCase{"LeftOutAttributesDoNotCount",
                    {Video, Yuy2, Vga, UserData12, RangeMin30, RangeMax30},
                    {Video, Yuy2, Vga, Rate30},
                    S_FALSE,
                    kMajor | kFormat | kData},
        IsEqualCase{"MajorTypeMissingOnOneSide", {Yuy2}, {Video, Yuy2}, E_INVALIDARG, 0},
        IsEqualCase{"MajorTypesMissing", {Yuy2}, {Yuy2}, E_INVALIDARG, 0}),
    [](const ::testing::TestParamInfo<IsEqualCase>& info) { return info.param.name; });

TEST(MediaTypeTest, IsEqualRefusesMissingArguments)
{
    ComPtr<IMFMediaType> type = TypeWith({Video});
    DWORD flags = 0xFFFFFFFF;
    // The flags are cleared even though there is no type to compare with, so a caller never reads
    // stale bits.
    EXPECT_EQ(type->IsEqual(nullptr, &flags), E_INVALIDARG);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(type->IsEqual(type.Get(), nullptr), E_POINTER);
}

TEST(MediaTypeTest, IsEqualToItself)
{
    ComPtr<IMFMediaType> type = TypeWith({Video, Yuy2, Vga, UserData12});
    DWORD flags = 0;
    EXPECT_EQ(type->IsEqual(type.Get(), &flags), S_OK);
    EXPECT_EQ(flags, kAll);
}

struct CompressedCase {
    const char* name;
    TypeItems items;
    BOOL compressed;
};

void PrintTo(const CompressedCase& row, std::ostream* out)
{
    *out << row.name;
}

class IsCompressedFormatTest : public ::testing::TestWithParam<CompressedCase> {};

TEST_P(IsCompressedFormatTest, FollowsAllSamplesIndependent)
{
    ComPtr<IMFMediaType> type = TypeWith(GetParam().items);
    // The value 7 is neither TRUE nor FALSE, so the call has to write its answer to pass.
    BOOL compressed = 7;
    ASSERT_EQ(type->IsCompressedFormat(&compressed), S_OK);
    EXPECT_EQ(compressed, GetParam().compressed);
}

const TypeItem Independent{MF_MT_ALL_SAMPLES_INDEPENDENT, UINT32{1}};
const TypeItem Dependent{MF_MT_ALL_SAMPLES_INDEPENDENT, UINT32{0}};
// The right key and a non-zero value, but stored as 64 bits. The table expects it to be treated as
// if it were missing.
const TypeItem IndependentWrongType{MF_MT_ALL_SAMPLES_INDEPENDENT, UINT64{1}};
const TypeItem Compressed{MF_MT_COMPRESSED, UINT32{1}};
const TypeItem Uncompressed{MF_MT_COMPRESSED, UINT32{0}};

// A type counts as compressed unless MF_MT_ALL_SAMPLES_INDEPENDENT is a non-zero UINT32.
// MF_MT_COMPRESSED has no say: set to 1 beside Independent it still gives FALSE, and set to 0 on
// its own it still gives TRUE.
INSTANTIATE_TEST_SUITE_P(
    Types, IsCompressedFormatTest,
    ::testing::Values(CompressedCase{"NothingSet", {Video}, TRUE},
                      CompressedCase{"Independent", {Video, Independent}, FALSE},
                      CompressedCase{"Dependent", {Video, Dependent}, TRUE},
                      CompressedCase{"IndependentOfWrongType", {IndependentWrongType}, TRUE},
                      CompressedCase{
                          "CompressedFlagAndIndependent", {Compressed, Independent}, FALSE},
                      CompressedCase{"UncompressedFlagOnly", {Uncompressed}, TRUE}),
    [](const ::testing::TestParamInfo<CompressedCase>& info) { return info.param.name; });

TEST(MediaTypeTest, GetMajorTypeReadsTheMajorTypeAttribute)
{
    ComPtr<IMFMediaType> type = NewMediaType();
    GUID major{};
    // An empty type has no default major type; the error of the missing attribute comes through to
    // the caller.
    EXPECT_EQ(type->GetMajorType(&major), MF_E_ATTRIBUTENOTFOUND);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    EXPECT_EQ(type->GetMajorType(&major), S_OK);
    EXPECT_EQ(major, MFMediaType_Video);
    EXPECT_EQ(type->GetMajorType(nullptr), E_POINTER);
}

TEST(MediaTypeTest, RepresentationsAreRefused)
{
    ComPtr<IMFMediaType> type = TypeWith({Video, Yuy2});
    void* representation = nullptr;
    // Refused even for a type with major type and subtype set, so the cause is not an incomplete
    // type.
    EXPECT_EQ(type->GetRepresentation(GUID_NULL, &representation), MF_E_UNSUPPORTED_REPRESENTATION);
    EXPECT_EQ(type->FreeRepresentation(GUID_NULL, nullptr), MF_E_UNSUPPORTED_REPRESENTATION);
}

TEST(MediaTypeTest, CreationNeedsAnOutPointer)
{
    EXPECT_EQ(MFCreateMediaType(nullptr), E_POINTER);
}

}  // namespace
