/*
 * Tests the text that printlog_mediatype logs for a media type and the name that get_guid_name
 * writes for a GUID. The table cases build a real media type with MakeType, leave some attributes
 * unset and compare the severity and message of all records in order. The mock cases check which
 * attributes are read, in what order and when reading stops or never starts. The GUID cases at the
 * end need no logger: they fill a buffer and inspect every byte of it.
 */
#include "diagnostics/MediaTypeLog.h"

#include "LogCapture.h"
#include "MockMediaType.h"
#include "platform/mf/MfApi.h"

#include <gmock/gmock.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using ::testing::_;
using ::testing::DoAll;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::IsEmpty;
using ::testing::Return;
using ::testing::SetArgPointee;
using ::testing::StrictMock;
using veyra::Severity;

namespace {

// The number lands in the GUID's first field, so the audio case expects it as
// "00000001-0000-0010-8000-00AA00389B71".
constexpr GUID kPcmSubtype = MakeVideoSubtype(1);
// Its bytes all differ, so a swapped byte or field would show in the text, and the leading 0 shows
// that fields are padded.
constexpr GUID kUnknownGuid{
    0x0123abcd, 0x4567, 0x89ef, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}};

// An empty optional means that the attribute is never set, so reading it fails; that is not the
// same as a value of zero.
struct TypeFields {
    std::optional<GUID> majorType;
    std::optional<GUID> subtype;
    std::optional<std::pair<UINT32, UINT32>> frameSize;
    std::optional<std::pair<UINT32, UINT32>> frameRate;
};

ComPtr<IMFMediaType> MakeType(const TypeFields& fields)
{
    ComPtr<IMFMediaType> type;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_EQ(MFCreateMediaType(type.ReleaseAndGetAddressOf()), S_OK);
    if (fields.majorType) {
        type->SetGUID(MF_MT_MAJOR_TYPE, *fields.majorType);
    }
    if (fields.subtype) {
        type->SetGUID(MF_MT_SUBTYPE, *fields.subtype);
    }
    if (fields.frameSize) {
        MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, fields.frameSize->first,
                           fields.frameSize->second);
    }
    if (fields.frameRate) {
        MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, fields.frameRate->first,
                            fields.frameRate->second);
    }
    return type;
}

// Holds the two parts of a record that the table compares, leaving out function and line.
struct Logged {
    Severity severity;
    std::string message;
    bool operator==(const Logged&) const = default;
};

void PrintTo(const Logged& logged, std::ostream* out)
{
    *out << veyra::SeverityText(logged.severity) << " \"" << logged.message << "\"";
}

// Keeps the sink's order, so the comparisons also check that a warning comes before the summary.
std::vector<Logged> Records(const veyra::MemorySink& sink)
{
    std::vector<Logged> result;
    for (const veyra::LoggedRecord& record : sink.records()) {
        result.push_back({record.severity, record.message});
    }
    return result;
}

}  // namespace

struct TypeCase {
    // Doubles as the test's name, so it must be unique and made of letters, digits or underscores.
    const char* label;
    TypeFields fields;
    std::vector<Logged> expected;
    friend void PrintTo(const TypeCase& value, std::ostream* out) { *out << value.label; }
};

class MediaTypeRecordTest : public LogCapture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(MediaTypeRecordTest, LogsWhatCouldBeRead)
{
    install();
    const ComPtr<IMFMediaType> type = MakeType(GetParam().fields);
    printlog_mediatype("SetInputType", type.Get());
    // Compares the whole list, so an extra record fails the test as well as a missing one.
    EXPECT_THAT(Records(*sink_), Eq(GetParam().expected));
}

// FPS is a whole-number quotient: 15/2 logs 7, and a zero denominator logs 0. Video types get the
// size and rate line; other types, and those whose major type could not be read, get the
// "mayjortype" line. A failed read adds a warning and leaves the GUID texts empty, even for GUIDs
// already read: without a frame rate the size still prints but subtype is []. Audio needs the
// frame size and rate too, hence the 1 by 1 values in its full case.
INSTANTIATE_TEST_SUITE_P(
    Types, MediaTypeRecordTest,
    ::testing::Values(
        TypeCase{"Yuy2",
                 {MFMediaType_Video, MFVideoFormat_YUY2, {{640, 480}}, {{15, 2}}},
                 {{Severity::Debug,
                   "SetInputType:: subtype=[MFVideoFormat_YUY2] W=[640] H=[480] FPS=[7]"}}},
        TypeCase{"MjpgWithZeroDenominator",
                 {MFMediaType_Video, MFVideoFormat_MJPG, {{1280, 720}}, {{30, 0}}},
                 {{Severity::Debug,
                   "SetInputType:: subtype=[MFVideoFormat_MJPG] W=[1280] H=[720] FPS=[0]"}}},
        TypeCase{
            "LargestValuesAreUnsigned",
            {MFMediaType_Video, MFVideoFormat_NV12, {{0xFFFFFFFF, 0x80000000}}, {{0xFFFFFFFF, 1}}},
            {{Severity::Debug,
              "SetInputType:: subtype=[MFVideoFormat_NV12] W=[4294967295] "
              "H=[2147483648] FPS=[4294967295]"}}},
        TypeCase{"UnknownVideoSubtype",
                 {MFMediaType_Video, MFVideoFormat_H264, {{320, 240}}, {{30, 1}}},
                 {{Severity::Debug,
                   "SetInputType:: subtype=[34363248-0000-0010-8000-00AA00389B71] "
                   "W=[320] H=[240] FPS=[30]"}}},
        TypeCase{"MissingFrameRate",
                 {MFMediaType_Video, MFVideoFormat_YUY2, {{640, 480}}, std::nullopt},
                 {{Severity::Warning, "Failed to MFGetAttributeRatio() MF_MT_FRAME_RATE"},
                  {Severity::Debug, "SetInputType:: subtype=[] W=[640] H=[480] FPS=[0]"}}},
        TypeCase{"MissingFrameSize",
                 {MFMediaType_Video, MFVideoFormat_YUY2, std::nullopt, {{30, 1}}},
                 {{Severity::Warning, "Failed to MFGetAttributeSize() MF_MT_FRAME_SIZE"},
                  {Severity::Debug, "SetInputType:: subtype=[] W=[0] H=[0] FPS=[0]"}}},
        TypeCase{"MissingSubtype",
                 {MFMediaType_Video, std::nullopt, {{640, 480}}, {{30, 1}}},
                 {{Severity::Warning, "Failed to GetGUID() MF_MT_SUBTYPE"},
                  {Severity::Debug, "SetInputType:: subtype=[] W=[0] H=[0] FPS=[0]"}}},
        TypeCase{"MissingMajorType",
                 {std::nullopt, MFVideoFormat_YUY2, {{640, 480}}, {{30, 1}}},
                 {{Severity::Warning, "Failed to GetGUID() MF_MT_MAJOR_TYPE"},
                  {Severity::Debug, "SetInputType:: mayjortype=[] subtype=[]"}}},
        TypeCase{"Audio",
                 {MFMediaType_Audio, kPcmSubtype, {{1, 1}}, {{1, 1}}},
                 {{Severity::Debug,
                   "SetInputType:: mayjortype=[73647561-0000-0010-8000-"
                   "00AA00389B71] subtype=[00000001-0000-0010-8000-"
                   "00AA00389B71]"}}},
        TypeCase{"AudioWithoutFrameSize",
                 {MFMediaType_Audio, kPcmSubtype, std::nullopt, std::nullopt},
                 {{Severity::Warning, "Failed to MFGetAttributeSize() MF_MT_FRAME_SIZE"},
                  {Severity::Debug, "SetInputType:: mayjortype=[] subtype=[]"}}}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.label; });

using MediaTypeLogTest = LogCapture;

// Leaving out the frame rate yields both kinds of record, the warning and the summary, so one call
// checks the name on each.
TEST_F(MediaTypeLogTest, RecordsNameTheLoggingFunction)
{
    install();
    const ComPtr<IMFMediaType> type =
        MakeType({MFMediaType_Video, MFVideoFormat_YUY2, {{640, 480}}, std::nullopt});
    printlog_mediatype("GetOutputAvailableType", type.Get());
    const std::vector<veyra::LoggedRecord> records = sink_->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].function, "printlog_mediatype");
    EXPECT_EQ(records[1].function, "printlog_mediatype");
}

// There is no summary line after the warning, unlike when a read fails on a real type.
TEST_F(MediaTypeLogTest, NullTypeLogsOnlyAWarning)
{
    install();
    printlog_mediatype("SetOutputType", nullptr);
    EXPECT_THAT(Records(*sink_), ElementsAre(Logged{Severity::Warning, "pMediaType=[NULL]"}));
}

TEST_F(MediaTypeLogTest, NullPrefixPrintsAsNull)
{
    install();
    const ComPtr<IMFMediaType> type =
        MakeType({MFMediaType_Video, MFVideoFormat_I420, {{2, 2}}, {{1, 1}}});
    printlog_mediatype(nullptr, type.Get());
    EXPECT_THAT(sink_->messages(),
                ElementsAre("(null):: subtype=[MFVideoFormat_I420] W=[2] H=[2] FPS=[1]"));
}

// StrictMock fails on any call that was not announced, and the sequence ties the four reads to
// this order. Size and rate are each one 64-bit attribute with the first number in the upper half.
TEST_F(MediaTypeLogTest, ReadsTheFourValuesInOrder)
{
    install();
    StrictMock<MockMediaType> type;
    {
        ::testing::InSequence order;
        EXPECT_CALL(type, GetGUID(Eq(MF_MT_MAJOR_TYPE), _))
            .WillOnce(DoAll(SetArgPointee<1>(MFMediaType_Video), Return(S_OK)));
        EXPECT_CALL(type, GetGUID(Eq(MF_MT_SUBTYPE), _))
            .WillOnce(DoAll(SetArgPointee<1>(MFVideoFormat_RGB24), Return(S_OK)));
        EXPECT_CALL(type, GetUINT64(Eq(MF_MT_FRAME_SIZE), _))
            .WillOnce(DoAll(SetArgPointee<1>((UINT64{8} << 32) | 6), Return(S_OK)));
        // Numerator 60 over denominator 2 gives the FPS=[30] expected below.
        EXPECT_CALL(type, GetUINT64(Eq(MF_MT_FRAME_RATE), _))
            .WillOnce(DoAll(SetArgPointee<1>((UINT64{60} << 32) | 2), Return(S_OK)));
    }
    printlog_mediatype("p", &type);
    EXPECT_THAT(sink_->messages(),
                ElementsAre("p:: subtype=[MFVideoFormat_RGB24] W=[8] H=[6] FPS=[30]"));
}

// Only the first read is announced, so any attempt to go on after its failure trips the strict
// mock. The summary still follows, in its non-video form.
TEST_F(MediaTypeLogTest, StopsReadingAtTheFirstFailure)
{
    install();
    StrictMock<MockMediaType> type;
    EXPECT_CALL(type, GetGUID(Eq(MF_MT_MAJOR_TYPE), _)).WillOnce(Return(MF_E_ATTRIBUTENOTFOUND));
    printlog_mediatype("p", &type);
    EXPECT_THAT(sink_->messages(), ElementsAre("Failed to GetGUID() MF_MT_MAJOR_TYPE",
                                               "p:: mayjortype=[] subtype=[]"));
}

// There is no explicit expectation: the strict mock itself fails the test if any attribute is
// read.
TEST_F(MediaTypeLogTest, WithoutLoggerNothingIsRead)
{
    StrictMock<MockMediaType> type;
    printlog_mediatype("p", &type);
}

// Info would admit the warning for a null type, yet nothing appears: the whole function depends on
// Debug being admitted, not only its summary line.
TEST_F(MediaTypeLogTest, BelowDebugNothingIsReadNorLogged)
{
    install(Severity::Info);
    StrictMock<MockMediaType> type;
    printlog_mediatype("p", &type);
    printlog_mediatype("p", nullptr);
    EXPECT_THAT(sink_->records(), IsEmpty());
}

struct GuidNameCase {
    GUID guid;
    const char* name;
    friend void PrintTo(const GuidNameCase& value, std::ostream* out) { *out << value.name; }
};

class GuidNameTest : public ::testing::TestWithParam<GuidNameCase> {};

// get_guid_name is given no size, and the test shows that it clears the buffer up to byte 127, so
// a caller must supply at least 128 bytes.
TEST_P(GuidNameTest, WritesTheNameAndZeroesTheRest)
{
    char buffer[128];
    // The filler makes untouched bytes visible; a buffer of zeros would hide a missing clear.
    std::memset(buffer, 'x', sizeof buffer);
    get_guid_name(buffer, GetParam().guid);
    EXPECT_STREQ(buffer, GetParam().name);
    const std::size_t length = std::strlen(GetParam().name);
    // Starts at the terminator itself, so that byte is checked too.
    for (std::size_t i = length; i < sizeof buffer; ++i) {
        ASSERT_EQ(buffer[i], '\0') << "byte " << i;
    }
}

// Five video formats have names; any other GUID is written as upper-case hex with zero padding.
// IYUV falls in the second group although I420 is named, and GUID_NULL shows that the zeros are
// kept.
INSTANTIATE_TEST_SUITE_P(
    Guids, GuidNameTest,
    ::testing::Values(GuidNameCase{MFVideoFormat_RGB24, "MFVideoFormat_RGB24"},
                      GuidNameCase{MFVideoFormat_YUY2, "MFVideoFormat_YUY2"},
                      GuidNameCase{MFVideoFormat_NV12, "MFVideoFormat_NV12"},
                      GuidNameCase{MFVideoFormat_I420, "MFVideoFormat_I420"},
                      GuidNameCase{MFVideoFormat_MJPG, "MFVideoFormat_MJPG"},
                      GuidNameCase{kUnknownGuid, "0123ABCD-4567-89EF-FEDC-BA9876543210"},
                      GuidNameCase{MFVideoFormat_IYUV, "56555949-0000-0010-8000-00AA00389B71"},
                      GuidNameCase{MFMediaType_Video, "73646976-0000-0010-8000-00AA00389B71"},
                      GuidNameCase{GUID_NULL, "00000000-0000-0000-0000-000000000000"}));
