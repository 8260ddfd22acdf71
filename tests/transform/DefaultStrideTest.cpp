// The default stride of the current input type: read from the type, or
// computed from its format and width and stored in it.

#include "tests/transform/Mft0Fixture.h"

namespace {

// Differs from every stride expected below, so a test can tell whether the output was written.
constexpr LONG kUntouched = 777;

class DefaultStrideTest : public Mft0Test {
protected:
    HRESULT Stride(IMFMediaType* input, LONG* stride)
    {
        // GetDefaultStride takes no type and works on the transform's current one, so the type is
        // made current first.
        Mft0TestPeer::SetCurrentTypes(*mft_, input, input);
        return Mft0TestPeer::GetDefaultStride(*mft_, stride);
    }
};

TEST_F(DefaultStrideTest, StoredStrideIsTakenAndTheTypeLeftAlone)
{
    // 2560 is also what YUY2 at width 1280 would compute to, but -3840 can only come from the
    // attribute. The negative value also checks the sign: it is stored as the UINT32 4294963456
    // and must come back as -3840.
    for (const LONG stored : {2560, -3840}) {
        const ComPtr<IMFMediaType> type = MakeVideoType(MFVideoFormat_YUY2, 1280, 720);
        type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stored));
        UINT32 countBefore = 0;
        type->GetCount(&countBefore);
        LONG stride = kUntouched;
        EXPECT_EQ(Stride(type.Get(), &stride), S_OK);
        EXPECT_EQ(stride, stored);
        UINT32 countAfter = 0;
        type->GetCount(&countAfter);
        // An equal count shows that no attribute was added, and the read below that the stored
        // value was not replaced.
        EXPECT_EQ(countAfter, countBefore);
        UINT32 value = 0;
        EXPECT_EQ(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &value), S_OK);
        EXPECT_EQ(value, static_cast<UINT32>(stored));
    }
}

TEST_F(DefaultStrideTest, MissingStrideIsComputedAndStoredInTheType)
{
    struct Case {
        GUID subtype;
        UINT32 width;
        LONG stride;
    };
    // YUY2 takes two bytes per pixel, so 1280 gives 2560. NV12 counts only its luma plane of one
    // byte per pixel, so 640 stays 640. MJPG is expected to give the YUY2 figure.
    for (const Case& c :
         {Case{MFVideoFormat_YUY2, 1280, 2560}, Case{MFVideoFormat_MJPG, 1280, 2560},
          Case{MFVideoFormat_NV12, 640, 640}}) {
        SCOPED_TRACE(c.width);
        const ComPtr<IMFMediaType> type = MakeVideoType(c.subtype, c.width, 720);
        LONG stride = kUntouched;
        EXPECT_EQ(Stride(type.Get(), &stride), S_OK);
        EXPECT_EQ(stride, c.stride);
        UINT32 stored = 0;
        EXPECT_EQ(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stored), S_OK);
        EXPECT_EQ(static_cast<LONG>(stored), c.stride);
    }
}

TEST_F(DefaultStrideTest, FailuresGiveTheirCodeAndStoreNothing)
{
    struct Case {
        const char* name;
        ComPtr<IMFMediaType> type;
        HRESULT result;
    };
    // Each type starts out complete and loses one attribute, so the failure can have only that
    // cause.
    const ComPtr<IMFMediaType> noSubtype = MakeVideoType(MFVideoFormat_YUY2, 1280, 720);
    noSubtype->DeleteItem(MF_MT_SUBTYPE);
    const ComPtr<IMFMediaType> noSize = MakeVideoType(MFVideoFormat_YUY2, 1280, 720);
    noSize->DeleteItem(MF_MT_FRAME_SIZE);
    // Subtype and frame size are both present here; the format itself is what yields no stride.
    const ComPtr<IMFMediaType> noRows = MakeVideoType(MFVideoFormat_H264, 1280, 720);
    for (const Case& c : {Case{"no subtype", noSubtype, MF_E_ATTRIBUTENOTFOUND},
                          Case{"no frame size", noSize, MF_E_ATTRIBUTENOTFOUND},
                          Case{"compressed format", noRows, MF_E_INVALIDMEDIATYPE}}) {
        SCOPED_TRACE(c.name);
        LONG stride = kUntouched;
        EXPECT_EQ(Stride(c.type.Get(), &stride), c.result);
        EXPECT_EQ(stride, kUntouched);
        UINT32 stored = 0;
        EXPECT_EQ(c.type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stored), MF_E_ATTRIBUTENOTFOUND);
    }
}

}  // namespace
