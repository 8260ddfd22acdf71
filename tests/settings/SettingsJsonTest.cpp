// The settings record as JSON text: what packSettings writes and what
// unpackSettings takes out of a text, refuses, and leaves alone.

#include "settings/SettingsJson.h"
#include "tests/settings/SettingsFixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <sstream>

namespace {

using veyra::test::MarkedRecord;
using veyra::test::RecordBytes;

// The tests share three techniques. Packed text is compared line by line or read back, marked
// records expose a field that was written by mistake, and the memory log must stay empty on
// success and hold exactly one error on refusal.
class SettingsJsonTest : public veyra::test::SettingsTest {};

// The string starts out non-empty, so a packer that appended instead of replacing would put
// "earlier content" in front of the opening brace and fail the whole-text comparison.
std::string Pack(const DmftSettings& settings)
{
    std::string json = "earlier content";
    packSettings(settings, json);
    return json;
}

// getline drops the line feeds and gives no extra entry for one at the very end, so the
// default-text test checks the last character separately.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Clears all sixteen units before copying, because the default "1.0.0" would otherwise show
// through behind a shorter text. The text may have at most sixteen units; exactly sixteen leaves
// the field without a terminating nul.
DmftSettings WithVersion(std::u16string_view units)
{
    DmftSettings settings;
    std::fill(std::begin(settings.ustrDMFTVersion), std::end(settings.ustrDMFTVersion), u'\0');
    std::copy(units.begin(), units.end(), settings.ustrDMFTVersion);
    return settings;
}

// Returns the first line with the quoted member name, or an empty string when there is none, which
// equals no expected line and so fails the test.
std::string VersionLine(const DmftSettings& settings)
{
    for (const std::string& line : Lines(Pack(settings))) {
        if (line.find("\"DMFTVersion\"") != std::string::npos) {
            return line;
        }
    }
    return {};
}

TEST_F(SettingsJsonTest, DefaultRecordIsTheDefaultWritersText)
{
    // Members come out in byte order of their names, not in record order: "DMFTVersion" precedes
    // "Debug" because 'M' sorts before 'e', and "default" precedes "value". A member that holds an
    // object keeps a space after its colon, before the line break.
    const std::vector<std::string> expected = {
        "{",
        "\t\"AutoFraming\" : ",
        "\t{",
        "\t\t\"AllowMultiplePeople\" : ",
        "\t\t{",
        "\t\t\t\"default\" : true,",
        "\t\t\t\"value\" : true",
        "\t\t},",
        "\t\t\"PartOfBody\" : ",
        "\t\t{",
        "\t\t\t\"default\" : 2,",
        "\t\t\t\"value\" : 2",
        "\t\t},",
        "\t\t\"SwitchOn\" : ",
        "\t\t{",
        "\t\t\t\"default\" : false,",
        "\t\t\t\"value\" : false",
        "\t\t}",
        "\t},",
        "\t\"AutoScene\" : ",
        "\t{",
        "\t\t\"BacklightWDR\" : ",
        "\t\t{",
        "\t\t\t\"default\" : true,",
        "\t\t\t\"value\" : true",
        "\t\t},",
        "\t\t\"LowlightImprovement\" : ",
        "\t\t{",
        "\t\t\t\"default\" : true,",
        "\t\t\t\"value\" : true",
        "\t\t},",
        "\t\t\"SwitchOn\" : ",
        "\t\t{",
        "\t\t\t\"default\" : true,",
        "\t\t\t\"value\" : true",
        "\t\t}",
        "\t},",
        "\t\"DMFTVersion\" : \"1.0.0\",",
        "\t\"Debug\" : ",
        "\t{",
        "\t\t\"default\" : 0,",
        "\t\t\"value\" : 0",
        "\t},",
        "\t\"MajorVersion\" : 1,",
        "\t\"MinorVersion\" : 1,",
        "\t\"Rotate\" : ",
        "\t{",
        "\t\t\"default\" : 0,",
        "\t\t\"value\" : 0",
        "\t},",
        "\t\"SuperResolution\" : ",
        "\t{",
        "\t\t\"SwitchOn\" : ",
        "\t\t{",
        "\t\t\t\"default\" : true,",
        "\t\t\t\"value\" : true",
        "\t\t}",
        "\t}",
        "}",
    };
    const std::string json = Pack(DmftSettings{});
    EXPECT_EQ(Lines(json), expected);
    // The next test addresses lines by zero-based index, so a row added to the text shifts those
    // indexes as well as this count.
    EXPECT_EQ(expected.size(), 59u);
    EXPECT_EQ(json.back(), '}');
    EXPECT_EQ(json.find('\r'), std::string::npos);
}

TEST_F(SettingsJsonTest, NumbersAndBooleansComeFromStatusAndDefault)
{
    DmftSettings settings;
    // The largest 32-bit value shows that the number is written as unsigned; a signed conversion
    // would print -1.
    settings.ulMajorVersion = 4294967295u;
    settings.ulAutoFraming_Switch_Status = 2;  // any non-zero switch goes out as true
    settings.ulAutoFraming_Switch_Default = 0;
    // The default of this row stays 1, so a "value" of false can only have come from the Status
    // field.
    settings.ulAutoScene_BacklightWDR_Status = 0;
    settings.ulRotate_Status = 270;
    settings.ulRotate_Default = 90;
    const std::vector<std::string> lines = Lines(Pack(settings));
    // Index 16 is the "value" line of AutoFraming's SwitchOn and index 15 its "default": status 2
    // gives true while default 0 gives false, so the two fields are not mixed up.
    EXPECT_EQ(lines.at(16), "\t\t\t\"value\" : true");
    EXPECT_EQ(lines.at(15), "\t\t\t\"default\" : false,");
    EXPECT_EQ(lines.at(24), "\t\t\t\"value\" : false");
    EXPECT_EQ(lines.at(43), "\t\"MajorVersion\" : 4294967295,");
    EXPECT_EQ(lines.at(47), "\t\t\"default\" : 90,");
    EXPECT_EQ(lines.at(48), "\t\t\"value\" : 270");
}

// The units are a counted string so that a case can carry a nul inside the text; the line is the
// expected JSON string with its quotes, and the test adds the member name and the trailing comma.
struct VersionCase {
    const char* name;
    std::u16string units;
    const char* line;
};

class VersionText : public SettingsJsonTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionText, IsWrittenUpToItsFirstNulWithEscapes)
{
    EXPECT_EQ(VersionLine(WithVersion(GetParam().units)),
              std::string("\t\"DMFTVersion\" : ") + GetParam().line + ",");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionText,
    ::testing::Values(VersionCase{"StopsAtNul", std::u16string(u"1.0\0XYZ", 7), "\"1.0\""},
                      VersionCase{"SixteenUnitsWithoutNul", u"ABCDEFGHIJKLMNOP",
                                  "\"ABCDEFGHIJKLMNOP\""},
                      VersionCase{"Empty", u"", "\"\""},
                      VersionCase{"NonAscii", u"1.0.\u00e9", "\"1.0.\\u00e9\""},
                      VersionCase{"BeyondTheBasicPlane", u"v\U0001F600", "\"v\\ud83d\\ude00\""},
                      VersionCase{"QuoteBackslashTab", u"a\"b\\c\td", "\"a\\\"b\\\\c\\td\""},
                      VersionCase{"ControlCharacter", u"a\u0001", "\"a\\u0001\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The nine Status fields of a record.
std::vector<std::uint32_t> Statuses(const DmftSettings& s)
{
    // The order is free as long as both sides of a comparison use this function; comparing lists
    // of numbers gives a more readable failure than comparing record bytes.
    return {s.ulAutoFraming_Switch_Status,
            s.ulAutoFraming_PartOfBody_Status,
            s.ulAutoFraming_AllowMultiplePeople_Status,
            s.ulSuperResolution_Switch_Status,
            s.ulAutoScene_Switch_Status,
            s.ulAutoScene_BacklightWDR_Status,
            s.ulAutoScene_LowlightImprovement_Status,
            s.ulRotate_Status,
            s.ulDebug_Status};
}

TEST_F(SettingsJsonTest, PackedTextGivesBackTheStatusesAndNothingElse)
{
    DmftSettings source;
    source.ulAutoFraming_Switch_Status = 1;
    // PartOfBody is a number rather than a switch, so the full 32-bit value has to survive the
    // trip, where a switch would come back as 1.
    source.ulAutoFraming_PartOfBody_Status = 4294967295u;
    source.ulAutoFraming_AllowMultiplePeople_Status = 0;
    source.ulSuperResolution_Switch_Status = 0;
    source.ulAutoScene_Switch_Status = 1;
    source.ulAutoScene_BacklightWDR_Status = 0;
    source.ulAutoScene_LowlightImprovement_Status = 0;
    source.ulRotate_Status = 3;
    source.ulDebug_Status = 0x7FFFFFFF;
    // This version and the Rotate default below go into the text, but the target must keep its own
    // marked values for both.
    source.ulMajorVersion = 9;
    source.ulRotate_Default = 77;

    const DmftSettings marked = MarkedRecord();
    DmftSettings target = marked;
    ASSERT_TRUE(unpackSettings(Pack(source), target));
    EXPECT_EQ(Statuses(target), Statuses(source));

    // Header and defaults are the target's own, whatever the text held.
    DmftSettings expected = marked;
    // Starting from the marked record and setting just the nine statuses makes the byte comparison
    // below cover the header and the defaults too.
    expected.ulAutoFraming_Switch_Status = source.ulAutoFraming_Switch_Status;
    expected.ulAutoFraming_PartOfBody_Status = source.ulAutoFraming_PartOfBody_Status;
    expected.ulAutoFraming_AllowMultiplePeople_Status = 0;
    expected.ulSuperResolution_Switch_Status = 0;
    expected.ulAutoScene_Switch_Status = 1;
    expected.ulAutoScene_BacklightWDR_Status = 0;
    expected.ulAutoScene_LowlightImprovement_Status = 0;
    expected.ulRotate_Status = 3;
    expected.ulDebug_Status = 0x7FFFFFFF;
    EXPECT_EQ(RecordBytes(target), RecordBytes(expected));
    EXPECT_TRUE(log_->records().empty());
}

// Packing reduces a switch to true or false, so the original number is lost: 2 is written as true
// and read as 1. The backlight row takes the same path, 5 to true to 1, although reading treats it
// as a number.
TEST_F(SettingsJsonTest, SwitchOfTwoComesBackAsOne)
{
    DmftSettings source;
    source.ulAutoScene_Switch_Status = 2;
    source.ulAutoScene_BacklightWDR_Status = 5;
    DmftSettings target;
    ASSERT_TRUE(unpackSettings(Pack(source), target));
    EXPECT_EQ(target.ulAutoScene_Switch_Status, 1u);
    EXPECT_EQ(target.ulAutoScene_BacklightWDR_Status, 1u);
}

// The change is a function on the expected record instead of a list of values, so each case states
// just the fields it touches and the byte comparison proves the rest untouched.
struct AcceptedCase {
    const char* name;
    std::string json;
    std::function<void(DmftSettings&)> change;  // what the text changes in the marked record
};

class AcceptedText : public SettingsJsonTest, public ::testing::WithParamInterface<AcceptedCase> {};

// Both records start with the same marks, and the marked statuses are all 1000 or more, so a row
// reset to zero is as visible as one that received a value.
TEST_P(AcceptedText, ChangesOnlyTheStatusesOfItsSections)
{
    DmftSettings settings = MarkedRecord();
    DmftSettings expected = MarkedRecord();
    GetParam().change(expected);
    EXPECT_TRUE(unpackSettings(GetParam().json, settings));
    EXPECT_EQ(RecordBytes(settings), RecordBytes(expected));
    EXPECT_TRUE(log_->records().empty());
}

// For texts that are accepted without effect: a null section counts as absent and a null root as
// an object without members, so no row is reset.
const auto kNothing = [](DmftSettings&) {};

// Reading is lenient: comments and text after the root value are accepted, and the later of two
// equal members wins. The last case nests 901 levels, one object and 900 arrays, which stays below
// the depth that the TooDeep cases exceed.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedText,
    ::testing::Values(
        AcceptedCase{"RotateOnly", R"({"Rotate":{"value":2}})",
                     [](DmftSettings& s) { s.ulRotate_Status = 2; }},
        AcceptedCase{"PartialSectionZeroesItsOtherRows",
                     R"({"AutoFraming":{"SwitchOn":{"value":true}}})",
                     [](DmftSettings& s) {
                         // A section that is present rewrites all its rows, and a missing row
                         // reads as zero. The text names just SwitchOn, so the three marked
                         // statuses become 1, 0 and 0.
                         s.ulAutoFraming_Switch_Status = 1;
                         s.ulAutoFraming_PartOfBody_Status = 0;
                         s.ulAutoFraming_AllowMultiplePeople_Status = 0;
                     }},
        AcceptedCase{"BacklightReadAsNumber", R"({"AutoScene":{"BacklightWDR":{"value":true}}})",
                     [](DmftSettings& s) {
                         // The text has no SwitchOn, yet the switch is cleared, because the
                         // AutoScene section is present; the boolean true in the numeric backlight
                         // row reads as 1.
                         s.ulAutoScene_Switch_Status = 0;
                         s.ulAutoScene_BacklightWDR_Status = 1;
                         s.ulAutoScene_LowlightImprovement_Status = 0;
                     }},
        AcceptedCase{"EmptySectionZeroesAllItsRows", R"({"SuperResolution":{},"Debug":{}})",
                     [](DmftSettings& s) {
                         // An empty object is a present section, unlike null, so its rows are
                         // zeroed instead of kept.
                         s.ulSuperResolution_Switch_Status = 0;
                         s.ulDebug_Status = 0;
                     }},
        AcceptedCase{"NullSection", R"({"Debug":null})", kNothing},
        AcceptedCase{"EmptyObject", "{}", kNothing}, AcceptedCase{"NullText", "null", kNothing},
        AcceptedCase{"NullRowAndNullValueReadAsZero",
                     R"({"AutoFraming":{"SwitchOn":null,"PartOfBody":{"value":null},)"
                     R"("AllowMultiplePeople":{"value":false}}})",
                     [](DmftSettings& s) {
                         // Null is skipped just at section level. Below it, a null row and a null
                         // value both read as zero or false.
                         s.ulAutoFraming_Switch_Status = 0;
                         s.ulAutoFraming_PartOfBody_Status = 0;
                         s.ulAutoFraming_AllowMultiplePeople_Status = 0;
                     }},
        AcceptedCase{"HeaderAndDefaultsIgnored",
                     R"({"MajorVersion":7,"MinorVersion":8,"DMFTVersion":"9.9.9",)"
                     R"("Rotate":{"default":5,"value":1}})",
                     [](DmftSettings& s) { s.ulRotate_Status = 1; }},
        AcceptedCase{"Comments", "// from the companion\n{\"Debug\": /* bits */ {\"value\":3}}",
                     [](DmftSettings& s) { s.ulDebug_Status = 3; }},
        AcceptedCase{"TrailingText", R"({"Debug":{"value":1}} and more {)",
                     [](DmftSettings& s) { s.ulDebug_Status = 1; }},
        AcceptedCase{"DuplicateMemberLaterWins", R"({"Rotate":{"value":1},"Rotate":{"value":2}})",
                     [](DmftSettings& s) { s.ulRotate_Status = 2; }},
        AcceptedCase{"FractionKeepsItsIntegerPart", R"({"Rotate":{"value":3.99}})",
                     [](DmftSettings& s) { s.ulRotate_Status = 3; }},
        AcceptedCase{"BooleanIntoNumber", R"({"Rotate":{"value":true}})",
                     [](DmftSettings& s) { s.ulRotate_Status = 1; }},
        AcceptedCase{"NumbersIntoSwitches",
                     R"({"AutoScene":{"SwitchOn":{"value":5},"LowlightImprovement":{"value":0.0},)"
                     R"("BacklightWDR":{"value":0.5}}})",
                     [](DmftSettings& s) {
                         // As switches, 5 becomes true and is stored as 1, and 0.0 becomes false.
                         s.ulAutoScene_Switch_Status = 1;
                         s.ulAutoScene_LowlightImprovement_Status = 0;
                         // This shows the backlight row is read as a number: 0.5 loses its
                         // fraction and gives 0, where a boolean reading would give 1.
                         s.ulAutoScene_BacklightWDR_Status = 0;
                     }},
        AcceptedCase{"LargestUnsigned", R"({"Debug":{"value":4294967295}})",
                     [](DmftSettings& s) { s.ulDebug_Status = 4294967295u; }},
        AcceptedCase{"DeepButAllowedNestingElsewhere",
                     "{\"x\":" + std::string(900, '[') + std::string(900, ']') +
                         ",\"Rotate\":{\"value\":6}}",
                     [](DmftSettings& s) { s.ulRotate_Status = 6; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The error is the JSON library's own wording, compared literally, so a library update that
// rephrases a message fails these cases even if the same texts are still refused.
struct RefusedCase {
    const char* name;
    std::string json;
    std::string error;  // the library's text in the record
};

class RefusedText : public SettingsJsonTest, public ::testing::WithParamInterface<RefusedCase> {};

// Refusal is all or nothing: the call returns false, the record keeps every byte, and the whole
// log holds one error record. Its message joins the library's text and the complete input, so "{"
// ends in ", json:{" after the parser's line break.
TEST_P(RefusedText, LogsTheLibrarysTextAndLeavesTheRecord)
{
    const DmftSettings marked = MarkedRecord();
    DmftSettings settings = marked;
    EXPECT_FALSE(unpackSettings(GetParam().json, settings));
    EXPECT_EQ(RecordBytes(settings), RecordBytes(marked));

    const std::vector<veyra::LoggedRecord> records = log_->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, veyra::Severity::Error);
    EXPECT_EQ(records[0].function, "unpackSettings");
    EXPECT_EQ(records[0].message,
              "parseJson err:" + GetParam().error + ", json:" + GetParam().json);
}

// The library raises this when a member is looked up in a value that is neither an object nor
// null, whether that value is the root, a section or a row.
constexpr const char* kNotAnObject =
    "in Json::Value::resolveReference(key, end): requires objectValue";

// These texts fail in the parser, whose messages give a position and end with a line break. NaN is
// refused at column 20, the first character after the colon of "value".
INSTANTIATE_TEST_SUITE_P(
    NotJson, RefusedText,
    ::testing::Values(
        RefusedCase{"EmptyText", "",
                    "* Line 1, Column 1\n  Syntax error: value, object or array expected.\n"},
        RefusedCase{"Unterminated", "{",
                    "* Line 1, Column 2\n  Missing '}' or object member name\n"},
        RefusedCase{"SingleQuotes", "{'Rotate':1}",
                    "* Line 1, Column 2\n  Missing '}' or object member name\n"},
        RefusedCase{"SpecialFloat", R"({"Rotate":{"value":NaN}})",
                    "* Line 1, Column 20\n  Syntax error: value, object or array expected.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// These texts are valid JSON and fail later, when a value is looked up or converted. The upper
// limit is exact: 4294967295 is accepted above and 4294967296 is refused here. A negative fraction
// is refused before truncation could turn -0.5 into 0, and 5e9 gets the message for doubles
// because it is parsed as one.
INSTANTIATE_TEST_SUITE_P(
    UnusableValue, RefusedText,
    ::testing::Values(
        RefusedCase{"RootArray", "[1]", kNotAnObject},
        RefusedCase{"RootString", R"("Rotate")", kNotAnObject},
        RefusedCase{"SectionNumber", R"({"Rotate":5})", kNotAnObject},
        RefusedCase{"RowNumber", R"({"AutoFraming":{"SwitchOn":1}})", kNotAnObject},
        RefusedCase{"NumberFromString", R"({"Debug":{"value":"1"}})",
                    "Value is not convertible to UInt."},
        RefusedCase{"NumberFromArray", R"({"Rotate":{"value":[1]}})",
                    "Value is not convertible to UInt."},
        RefusedCase{"SwitchFromString", R"({"AutoScene":{"SwitchOn":{"value":"on"}}})",
                    "Value is not convertible to bool."},
        RefusedCase{"SwitchFromObject", R"({"SuperResolution":{"SwitchOn":{"value":{}}}})",
                    "Value is not convertible to bool."},
        RefusedCase{"Negative", R"({"Rotate":{"value":-1}})", "LargestInt out of UInt range"},
        RefusedCase{"AboveUnsigned", R"({"Rotate":{"value":4294967296}})",
                    "LargestInt out of UInt range"},
        RefusedCase{"NegativeFraction", R"({"Debug":{"value":-0.5}})", "double out of UInt range"},
        RefusedCase{"FractionAboveUnsigned", R"({"Debug":{"value":5e9}})",
                    "double out of UInt range"},
        // The first sections were read before the failure; none of it may stick.
        RefusedCase{"FailureAfterReadSections",
                    R"({"AutoFraming":{"SwitchOn":{"value":true}},"Debug":{"value":"x"}})",
                    "Value is not convertible to UInt."}),
    [](const auto& info) { return std::string(info.param.name); });

// Both texts reach level 1001, the first with arrays alone and the second with one object around
// 1000 arrays. The second is balanced and sits in a member no setting uses, so the limit holds for
// the whole text and not just for the sections that are read.
INSTANTIATE_TEST_SUITE_P(TooDeep, RefusedText,
                         ::testing::Values(RefusedCase{"Arrays", std::string(1001, '['),
                                                       "Exceeded stackLimit in readValue()."},
                                           RefusedCase{"InMemberNothingReads",
                                                       "{\"x\":" + std::string(1000, '[') +
                                                           std::string(1000, ']') + "}",
                                                       "Exceeded stackLimit in readValue()."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsJsonTest, RefusalWithoutLoggerStillLeavesTheRecord)
{
    // TearDown uninstalls again after this, so the test also relies on a second uninstall being
    // harmless.
    veyra::UninstallLogger();
    const DmftSettings marked = MarkedRecord();
    DmftSettings settings = marked;
    // The second brace stands where a member name is required, so the parser refuses this text;
    // the next one parses and fails in the conversion. Both failure paths therefore run without a
    // logger.
    EXPECT_FALSE(unpackSettings(std::string(5000, '{'), settings));
    EXPECT_FALSE(unpackSettings(R"({"Rotate":{"value":-3}})", settings));
    EXPECT_EQ(RecordBytes(settings), RecordBytes(marked));
}

}  // namespace
