/*
 * Checks IMFAttributes::Compare for the five match types over a table of store pairs. Each row
 * lists the items of both stores and the five expected answers; StoreWith turns the lists into
 * stores and the parameterised test asks for every match type in turn. Separate tests cover bad
 * arguments, a store compared with itself, and a store compared with a media type that holds the
 * same items.
 */
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <variant>
#include <vector>

namespace {

struct Item {
    GUID key;
    std::variant<UINT32, UINT64, std::u16string> value;
};
using Items = std::vector<Item>;

// The alternative held by the variant picks the setter, and so the type the attribute is stored
// under. Items are set in list order, which lets a row test whether order matters.
ComPtr<IMFAttributes> StoreWith(const Items& items)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    for (const Item& item : items) {
        if (const auto* u32 = std::get_if<UINT32>(&item.value)) {
            store->SetUINT32(item.key, *u32);
        } else if (const auto* u64 = std::get_if<UINT64>(&item.value)) {
            store->SetUINT64(item.key, *u64);
        } else {
            store->SetString(item.key, std::get<std::u16string>(item.value).c_str());
        }
    }
    return store;
}

// Expected answers in the order OUR_ITEMS, THEIR_ITEMS, ALL_ITEMS, INTERSECTION, SMALLER.
struct CompareCase {
    const char* name;
    Items ours;
    Items theirs;
    // Taking TheirsIsSubset as an example, A1 B2 C3 against B2: ours is false because A and C are
    // absent from theirs, theirs is true, all is false, the intersection is true because the one
    // shared key agrees, and smaller is true because the one-item store is contained in the other.
    bool expected[5];
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages.
void PrintTo(const CompareCase& row, std::ostream* out)
{
    *out << row.name;
}

const Item A1{kKeyA, UINT32{1}};
const Item A2{kKeyA, UINT32{2}};
// Holds the same number as A1 under a different type, to show that equal numbers of unequal types
// do not match.
const Item A1Wide{kKeyA, UINT64{1}};
const Item B2{kKeyB, UINT32{2}};
const Item B5{kKeyB, UINT32{5}};
const Item C3{kKeyC, UINT32{3}};
const Item AText{kKeyA, std::u16string(u"text")};

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, AnswersEveryMatchType)
{
    const CompareCase& row = GetParam();
    ComPtr<IMFAttributes> ours = StoreWith(row.ours);
    ComPtr<IMFAttributes> theirs = StoreWith(row.theirs);
    const MF_ATTRIBUTES_MATCH_TYPE types[] = {
        MF_ATTRIBUTES_MATCH_OUR_ITEMS, MF_ATTRIBUTES_MATCH_THEIR_ITEMS,
        MF_ATTRIBUTES_MATCH_ALL_ITEMS, MF_ATTRIBUTES_MATCH_INTERSECTION,
        MF_ATTRIBUTES_MATCH_SMALLER};
    for (int i = 0; i < 5; ++i) {
        // Starts as the opposite of the expected answer, so a Compare that returns S_OK without
        // writing its result fails the check.
        BOOL result = !row.expected[i];
        ASSERT_EQ(ours->Compare(theirs.Get(), types[i], &result), S_OK);
        EXPECT_EQ(result != FALSE, row.expected[i]) << "match type " << types[i];
    }
}

//                                                       OUR    THEIR  ALL    INTER  SMALLER
INSTANTIATE_TEST_SUITE_P(
    StorePairs, CompareTest,
    ::testing::Values(
        CompareCase{"BothEmpty", {}, {}, {true, true, true, true, true}},
        CompareCase{"TheirsEmpty", {A1}, {}, {false, true, false, true, true}},
        CompareCase{"OursEmpty", {}, {A1}, {true, false, false, true, true}},
        CompareCase{"Identical", {A1, B2}, {A1, B2}, {true, true, true, true, true}},
        CompareCase{"OtherOrder", {A1, B2}, {B2, A1}, {true, true, true, true, true}},
        CompareCase{"OtherValue", {A1}, {A2}, {false, false, false, false, false}},
        CompareCase{"OtherType", {A1}, {A1Wide}, {false, false, false, false, false}},
        CompareCase{"OursIsSubset", {A1}, {A1, B2}, {true, false, false, true, true}},
        CompareCase{"TheirsIsSubset", {A1, B2, C3}, {B2}, {false, true, false, true, true}},
        CompareCase{"DisjointExtras", {A1, B2}, {A1, C3}, {false, false, false, true, false}},
        CompareCase{"SharedKeyDiffers", {A1, B2}, {A2, C3}, {false, false, false, false, false}},
        CompareCase{"SmallerDiffers", {A1, B2}, {B5}, {false, false, false, false, false}},
        CompareCase{"StringsByContent", {AText}, {AText}, {true, true, true, true, true}}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

TEST(CompareArgumentsTest, RefusesBadArguments)
{
    ComPtr<IMFAttributes> store = NewAttributes();
    BOOL result = FALSE;
    EXPECT_EQ(store->Compare(nullptr, MF_ATTRIBUTES_MATCH_ALL_ITEMS, &result), E_POINTER);
    EXPECT_EQ(store->Compare(store.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, nullptr), E_POINTER);
    // The match types run from 0 to 4, so 5 is the first value out of range.
    EXPECT_EQ(store->Compare(store.Get(), static_cast<MF_ATTRIBUTES_MATCH_TYPE>(5), &result),
              E_INVALIDARG);
}

TEST(CompareArgumentsTest, ComparesWithItselfAndWithOtherKindsOfStore)
{
    ComPtr<IMFAttributes> store = StoreWith({A1, B2});
    BOOL result = FALSE;
    EXPECT_EQ(store->Compare(store.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, &result), S_OK);
    EXPECT_TRUE(result);

    // A media type is an attribute store too, so the same two items must compare equal whichever
    // kind of object holds them.
    ComPtr<IMFMediaType> type = NewMediaType();
    type->SetUINT32(kKeyA, 1);
    type->SetUINT32(kKeyB, 2);
    result = FALSE;
    EXPECT_EQ(store->Compare(type.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, &result), S_OK);
    EXPECT_TRUE(result);
}

}  // namespace
