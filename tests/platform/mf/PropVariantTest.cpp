/*
 * Checks who owns what in a PROPVARIANT through init, clear and copy. Clearing must free or
 * release what the value owns and leave it empty, and copying must produce a value that can be
 * cleared independently of its source. Strings, byte vectors and GUIDs are therefore compared by
 * address as well as by content, and objects by reference count and by a flag set on destruction.
 * Variant types that the functions do not know must be refused without being changed.
 */
#include "platform/com/TaskMemory.h"
#include "platform/mf/PropVariant.h"
#include "tests/platform/mf/TestObjects.h"

#include <gtest/gtest.h>

namespace {

constexpr HRESULT kUnknownVarType = MakeHResult(0x80030057);  // STG_E_INVALIDPARAMETER

// The text, with its terminating zero, is allocated by CoTaskMemAlloc because PropVariantClear
// frees it with the matching task allocator. The caller owns the result and has to clear it.
PROPVARIANT StringValue(const std::u16string& text)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_LPWSTR;
    value.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    std::memcpy(value.pwszVal, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return value;
}

TEST(PropVariantTest, InitEmptiesTheValue)
{
    PROPVARIANT value;
    // Filling the value with a pattern first makes any part that init fails to reset show up in
    // the checks below.
    std::memset(&value, 0xAB, sizeof(value));
    PropVariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(value.uhVal, 0u);
}

TEST(PropVariantTest, ClearFreesOwnedMemoryAndEmptiesTheValue)
{
    PROPVARIANT text = StringValue(u"frees");
    EXPECT_EQ(PropVariantClear(&text), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);
    EXPECT_EQ(text.pwszVal, nullptr);

    PROPVARIANT blob;
    PropVariantInit(&blob);
    // This type combination means a counted array of bytes, held in caub as a length and a
    // pointer.
    blob.vt = VT_VECTOR | VT_UI1;
    blob.caub.cElems = 3;
    blob.caub.pElems = static_cast<UCHAR*>(CoTaskMemAlloc(3));
    EXPECT_EQ(PropVariantClear(&blob), S_OK);
    EXPECT_EQ(blob.vt, VT_EMPTY);

    PROPVARIANT guid;
    PropVariantInit(&guid);
    guid.vt = VT_CLSID;
    guid.puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
    EXPECT_EQ(PropVariantClear(&guid), S_OK);
    EXPECT_EQ(guid.vt, VT_EMPTY);
}

TEST(PropVariantTest, ClearReleasesTheObject)
{
    bool destroyed = false;
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_UNKNOWN;
    // The value takes over the reference the object was created with, so clearing it is enough to
    // destroy the object.
    value.punkVal = new TrackedObject(&destroyed);
    EXPECT_EQ(PropVariantClear(&value), S_OK);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(PropVariantTest, ClearOfNothingSucceeds)
{
    EXPECT_EQ(PropVariantClear(nullptr), S_OK);
}

TEST(PropVariantTest, UnknownTypesAreRefusedAndLeftAlone)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = 0x7FFF;
    value.ulVal = 7;
    EXPECT_EQ(PropVariantClear(&value), kUnknownVarType);
    // The type stays as it was, unlike after a successful clear, which would have set VT_EMPTY.
    EXPECT_EQ(value.vt, 0x7FFF);

    PROPVARIANT copy;
    PropVariantInit(&copy);
    EXPECT_EQ(PropVariantCopy(&copy, &value), kUnknownVarType);
    EXPECT_EQ(copy.vt, VT_EMPTY);
}

TEST(PropVariantTest, CopyOwnsCopiesOfStringsBlobsAndGuids)
{
    PROPVARIANT text = StringValue(u"deep");
    // The destination needs no PropVariantInit, because the copy overwrites it without looking at
    // its old contents.
    PROPVARIANT textCopy;
    ASSERT_EQ(PropVariantCopy(&textCopy, &text), S_OK);
    EXPECT_NE(textCopy.pwszVal, text.pwszVal);
    EXPECT_EQ(std::u16string(textCopy.pwszVal), u"deep");
    // Clearing the source first proves that the copy's text lives in memory of its own.
    PropVariantClear(&text);
    EXPECT_EQ(std::u16string(textCopy.pwszVal), u"deep");
    PropVariantClear(&textCopy);

    UCHAR bytes[] = {1, 2, 3};
    PROPVARIANT blob;
    PropVariantInit(&blob);
    blob.vt = VT_VECTOR | VT_UI1;
    // The source borrows a local array, so it must not be cleared: that would free stack memory.
    // Only the copy, which owns its bytes, is cleared. The GUID below is handled the same way.
    blob.caub = CAUB{3, bytes};
    PROPVARIANT blobCopy;
    ASSERT_EQ(PropVariantCopy(&blobCopy, &blob), S_OK);
    EXPECT_NE(blobCopy.caub.pElems, bytes);
    ASSERT_EQ(blobCopy.caub.cElems, 3u);
    EXPECT_EQ(std::memcmp(blobCopy.caub.pElems, bytes, 3), 0);
    PropVariantClear(&blobCopy);

    CLSID id = kKeyA;
    PROPVARIANT guid;
    PropVariantInit(&guid);
    guid.vt = VT_CLSID;
    guid.puuid = &id;
    PROPVARIANT guidCopy;
    ASSERT_EQ(PropVariantCopy(&guidCopy, &guid), S_OK);
    EXPECT_NE(guidCopy.puuid, &id);
    EXPECT_EQ(*guidCopy.puuid, kKeyA);
    PropVariantClear(&guidCopy);
}

TEST(PropVariantTest, CopyOfAnObjectTakesAReference)
{
    bool destroyed = false;
    auto* object = new TrackedObject(&destroyed);
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    PROPVARIANT copy;
    ASSERT_EQ(PropVariantCopy(&copy, &value), S_OK);
    EXPECT_EQ(copy.punkVal, object);
    // One reference belongs to the source and one to the copy, so the object survives the first
    // clear and goes with the second.
    EXPECT_EQ(ReferencesOf(object), 2u);
    PropVariantClear(&value);
    EXPECT_FALSE(destroyed);
    PropVariantClear(&copy);
    EXPECT_TRUE(destroyed);
}

TEST(PropVariantTest, CopyNeedsBothValues)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    EXPECT_EQ(PropVariantCopy(nullptr, &value), E_POINTER);
    EXPECT_EQ(PropVariantCopy(&value, nullptr), E_POINTER);
}

}  // namespace
