/*
 * Checks the two platform text functions, MultiByteToWideChar and WideCharToMultiByte, as
 * converters between UTF-8 and UTF-16. Conversion tests go through ToWide and ToNarrow, which ask
 * for the size, convert into a buffer with one guard element behind it, and hand back the result,
 * the last error and the text as an Outcome. Tests of terminators, short buffers and refused
 * arguments call the functions directly, because the helpers pass an explicit length and a buffer
 * of the right size. The last error is state shared by successive calls, so a test that checks it
 * first sets it to a marker value.
 */
#include "platform/text/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Put into the last error before a call. Finding it there afterwards shows that the call set no
// error, so it must differ from the error codes the tests expect.
constexpr DWORD kUntouched = 0xDEADBEEF;

// The outcome of a conversion: the result, the last error it left, the text.
struct Outcome {
    // Stays 0 when the size query fails, because the helpers then return before the second call.
    int result = 0;
    DWORD error = kUntouched;
    // ToWide fills this one and ToNarrow fills the other; the one not filled stays empty.
    std::u16string wide;
    std::string narrow;
};

// UTF-8 to UTF-16 with an explicit length: asks for the size, then converts
// into a buffer of exactly that size.
Outcome ToWide(const std::string& bytes, DWORD flags = 0, UINT codePage = CP_UTF8)
{
    Outcome outcome;
    // Set once, ahead of both calls, so the error read after the conversion also shows whether a
    // successful size query disturbed it.
    SetLastError(kUntouched);
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
    // A failed query ends here with its error. Empty input takes this path too, since a length of
    // 0 is refused as a bad parameter.
    if (size == 0) {
        outcome.error = GetLastError();
        return outcome;
    }
    // One unit more than the function is told about. For a surrogate pair the size is 2, the
    // buffer holds 3 units, and buffer[2] must still be '#' afterwards.
    std::u16string buffer(static_cast<std::size_t>(size) + 1, u'#');
    outcome.result = MultiByteToWideChar(codePage, flags, bytes.data(),
                                         static_cast<int>(bytes.size()), buffer.data(), size);
    outcome.error = GetLastError();
    EXPECT_EQ(outcome.result, size);
    EXPECT_EQ(buffer[static_cast<std::size_t>(size)], u'#') << "wrote past the given size";
    // Cuts off the guard unit, so the text compares equal to the expected one. If the second call
    // failed and returned 0, the text becomes empty.
    buffer.resize(static_cast<std::size_t>(outcome.result));
    outcome.wide = buffer;
    return outcome;
}

// The mirror of ToWide, with sizes counted in bytes. Both default character arguments are null
// because the function refuses them for the code pages used here.
Outcome ToNarrow(const std::u16string& units, DWORD flags = 0, UINT codePage = CP_UTF8)
{
    Outcome outcome;
    SetLastError(kUntouched);
    const int size =
        WideCharToMultiByte(codePage, flags, units.data(), static_cast<int>(units.size()), nullptr,
                            0, nullptr, nullptr);
    if (size == 0) {
        outcome.error = GetLastError();
        return outcome;
    }
    // The guard again: the single unit U+20AC needs 3 bytes, so the buffer gets 4 and the last
    // must survive.
    std::string buffer(static_cast<std::size_t>(size) + 1, '#');
    outcome.result =
        WideCharToMultiByte(codePage, flags, units.data(), static_cast<int>(units.size()),
                            buffer.data(), size, nullptr, nullptr);
    outcome.error = GetLastError();
    EXPECT_EQ(outcome.result, size);
    EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#') << "wrote past the given size";
    buffer.resize(static_cast<std::size_t>(outcome.result));
    outcome.narrow = buffer;
    return outcome;
}

std::u16string Units(std::initializer_list<char16_t> units)
{
    return std::u16string(units);
}

// One text in both encodings. The name appears only in failure messages.
struct ValidCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Well-formed text converts the same both ways, with or without the strict flag.
const std::vector<ValidCase>& ValidCases()
{
    // Built on the first call and then shared, so the returned reference stays valid. Many cases
    // sit on the edges where the encoded length changes: U+07FF is the last two-byte value and
    // U+0800 the first with three, U+D7FF and U+E000 enclose the surrogates, and U+10FFFF, the
    // last code point, becomes DBFF DFFF.
    static const std::vector<ValidCase> cases = {
        {"ascii", "Hello, Veyra!", u"Hello, Veyra!"},
        {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
        {"lowest two bytes", "\xC2\x80", u"\u0080"},
        {"highest two bytes", "\xDF\xBF", u"\u07FF"},
        {"three bytes", "\xE2\x82\xAC 5", u"\u20AC 5"},
        {"lowest three bytes", "\xE0\xA0\x80", u"\u0800"},
        {"below the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"above the surrogates", "\xEE\x80\x80", u"\uE000"},
        {"highest three bytes", "\xEF\xBF\xBF", u"\uFFFF"},
        {"byte order mark kept",
         "\xEF\xBB\xBF"
         "a",
         u"\uFEFFa"},
        {"four bytes", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"lowest four bytes", "\xF0\x90\x80\x80", Units({0xD800, 0xDC00})},
        {"highest four bytes", "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
         Units({u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, u'z'})},
        {"embedded nul", std::string("a\0b", 3), Units({u'a', 0, u'b'})},
        {"only nuls", std::string(2, '\0'), Units({0, 0})},
    };
    return cases;
}

// The strict flag may only change what happens to ill-formed input, so both runs must give the
// same text. Results count UTF-16 units: the four bytes F0 9F 98 80 give 2.
TEST(MultiByteToWideChar, ConvertsWellFormedText)
{
    for (const ValidCase& c : ValidCases()) {
        for (DWORD flags : {DWORD{0}, MB_ERR_INVALID_CHARS}) {
            const Outcome outcome = ToWide(c.utf8, flags);
            EXPECT_EQ(outcome.wide, c.utf16) << c.name << " flags " << flags;
            EXPECT_EQ(outcome.result, static_cast<int>(c.utf16.size())) << c.name;
            EXPECT_EQ(outcome.error, kUntouched) << c.name << ": success sets no error";
        }
    }
}

// The same table read backwards, with results in bytes. The mixed case has 6 units and gives 1 + 2
// + 3 + 4 + 1 = 11 bytes.
TEST(WideCharToMultiByte, ConvertsWellFormedText)
{
    for (const ValidCase& c : ValidCases()) {
        for (DWORD flags : {DWORD{0}, WC_ERR_INVALID_CHARS}) {
            const Outcome outcome = ToNarrow(c.utf16, flags);
            EXPECT_EQ(outcome.narrow, c.utf8) << c.name << " flags " << flags;
            EXPECT_EQ(outcome.result, static_cast<int>(c.utf8.size())) << c.name;
            EXPECT_EQ(outcome.error, kUntouched) << c.name;
        }
    }
}

// CP_ACP must behave as CP_UTF8 does, for valid text and for both ways of treating invalid text.
TEST(TextConversion, AnsiCodePageIsUtf8)
{
    for (const ValidCase& c : ValidCases()) {
        EXPECT_EQ(ToWide(c.utf8, 0, CP_ACP).wide, c.utf16) << c.name;
        EXPECT_EQ(ToNarrow(c.utf16, 0, CP_ACP).narrow, c.utf8) << c.name;
    }
    // The byte FF cannot occur in UTF-8, but is a letter in a single-byte page such as
    // Windows-1252. An error here, and U+FFFD without the flag, therefore tell the two apart.
    EXPECT_EQ(ToWide("\xFF", MB_ERR_INVALID_CHARS, CP_ACP).error, ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(ToWide("\xFF", 0, CP_ACP).wide, u"\uFFFD");
}

// Ill-formed bytes and the text expected when they are replaced. In strict mode the expectation is
// the same for the whole table, so it is not stored here.
struct InvalidUtf8Case {
    const char* name;
    std::string utf8;
    std::u16string replaced;  // without MB_ERR_INVALID_CHARS
};

// Runs each input three ways: with replacement, through a strict size query, and through a strict
// conversion into a buffer.
TEST(MultiByteToWideChar, InvalidSequences)
{
    // Each maximal ill-formed subpart becomes one U+FFFD.
    const std::u16string r = u"\uFFFD";
    // The number of replacements depends on how far a sequence could still have been valid. F0 9F
    // 98 is a correct start that breaks off, so it gives one. After E0 only A0 to BF may follow,
    // so in E0 80 AF the lead stands alone and each of the three bytes gives its own. In C3 C3 A9
    // the second C3 is not swallowed: it starts a valid U+00E9.
    const std::vector<InvalidUtf8Case> cases = {
        {"lone continuation", "\x80", r},
        {"continuations", "\x80\xBF", r + r},
        {"invalid lead C0", "\xC0\xAF", r + r},
        {"invalid lead C1", "\xC1\xBF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"overlong four bytes", "\xF0\x80\x80\xAF", r + r + r + r},
        {"encoded high surrogate", "\xED\xA0\x80", r + r + r},
        {"encoded low surrogate", "\xED\xBF\xBF", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"lead F5", "\xF5\x80\x80\x80", r + r + r + r},
        {"byte FE", "\xFE", r},
        {"byte FF", "\xFF", r},
        {"truncated two bytes", "\xC3", r},
        {"truncated three bytes", "\xE2\x82", r},
        {"truncated four bytes", "\xF0\x9F\x98", r},
        {"truncated then ascii",
         "\xE2\x82"
         "A",
         r + u"A"},
        {"truncated four then ascii",
         "\xF0\x9F"
         "AB",
         r + u"AB"},
        {"between ascii",
         "a\xFF"
         "b",
         u"a" + r + u"b"},
        {"lead then lead", "\xC3\xC3\xA9", r + u"\u00E9"},
    };
    for (const InvalidUtf8Case& c : cases) {
        const Outcome lenient = ToWide(c.utf8);
        EXPECT_EQ(lenient.wide, c.replaced) << c.name;
        EXPECT_EQ(lenient.error, kUntouched) << c.name;

        // ToWide stops at the failed size query here, so it says nothing about a strict call that
        // has a buffer.
        const Outcome strict = ToWide(c.utf8, MB_ERR_INVALID_CHARS);
        EXPECT_EQ(strict.result, 0) << c.name;
        EXPECT_EQ(strict.error, ERROR_NO_UNICODE_TRANSLATION) << c.name;

        // The strict conversion into a buffer fails the same way.
        std::u16string buffer(16, u'#');
        // The strict query has just left the expected error behind. Without this reset the check
        // below could pass on that old value.
        SetLastError(kUntouched);
        // The longest input has 4 bytes and could give at most 4 units, so 16 are plenty and the
        // failure cannot come from a short buffer.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(),
                                      static_cast<int>(c.utf8.size()), buffer.data(), 16),
                  0)
            << c.name;
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << c.name;
    }
}

// Ill-formed UTF-16 and the bytes expected when each unpaired surrogate is replaced.
struct InvalidUtf16Case {
    const char* name;
    std::u16string utf16;
    std::string replaced;  // without WC_ERR_INVALID_CHARS
};

TEST(WideCharToMultiByte, UnpairedSurrogates)
{
    // U+FFFD in UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    // A high surrogate pairs only with a low one directly after it. In D83D D83D DE00 the first
    // unit is replaced and the other two form U+1F600. The unit after a lone high surrogate is
    // kept, even when it is a NUL.
    const std::vector<InvalidUtf16Case> cases = {
        {"lone high", Units({0xD800}), r},
        {"lone low", Units({0xDC00}), r},
        {"high then ascii", Units({0xD83D, u'A'}), r + "A"},
        {"ascii then low", Units({u'A', 0xDE00}), "A" + r},
        {"reversed pair", Units({0xDE00, 0xD83D}), r + r},
        {"two highs then low", Units({0xD83D, 0xD83D, 0xDE00}), r + "\xF0\x9F\x98\x80"},
        {"high then nul", Units({0xDBFF, 0}), r + std::string(1, '\0')},
    };
    for (const InvalidUtf16Case& c : cases) {
        const Outcome lenient = ToNarrow(c.utf16);
        EXPECT_EQ(lenient.narrow, c.replaced) << c.name;

        const Outcome strict = ToNarrow(c.utf16, WC_ERR_INVALID_CHARS);
        EXPECT_EQ(strict.result, 0) << c.name;
        EXPECT_EQ(strict.error, ERROR_NO_UNICODE_TRANSLATION) << c.name;
    }
}

// The length is 1 although the matching low surrogate follows in memory. The converter must not
// look past the length, so it sees an unpaired high surrogate and writes the 3 bytes of U+FFFD.
TEST(WideCharToMultiByte, ExplicitLengthCanSplitAPair)
{
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    char buffer[8] = {};
    const int written = WideCharToMultiByte(CP_UTF8, 0, pair, 1, buffer, 8, nullptr, nullptr);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(written)), "\xEF\xBF\xBD");
}

// The 6 bytes before the terminator become 5 units, as C3 A9 is one character, and the terminator
// makes it 6.
TEST(MultiByteToWideChar, MinusOneMeansNulTerminatedAndCountsTheTerminator)
{
    const char* text = "h\xC3\xA9llo";
    SetLastError(kUntouched);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 6);
    char16_t buffer[8];
    // Filled with a marker so that the unit after the terminator can show that nothing more was
    // written.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, 8), 6);
    // Both strings are built with a count of 6, so the terminator itself is compared as well.
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"h\u00E9llo\0", 6));
    EXPECT_EQ(buffer[6], u'#');
    EXPECT_EQ(GetLastError(), kUntouched);

    // The empty string is its terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "", -1, nullptr, 0), 1);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "", -1, buffer, 8), 1);
    EXPECT_EQ(buffer[0], u'\0');

    // -1 stops at the first NUL.
    const char embedded[] = "ab\0cd";
    // The array holds more after the NUL, but only a, b and that NUL count, which makes 3.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, embedded, -1, nullptr, 0), 3);
}

// Here U+00E9 grows from one unit to two bytes, so 5 units give 6 bytes, and the terminator makes
// 7.
TEST(WideCharToMultiByte, MinusOneMeansNulTerminatedAndCountsTheTerminator)
{
    const char16_t* text = u"h\u00E9llo";
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 7);
    char buffer[10];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, 10, nullptr, nullptr), 7);
    EXPECT_EQ(std::string(buffer, 7), std::string("h\xC3\xA9llo\0", 7));
    EXPECT_EQ(buffer[7], '#');

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"", -1, nullptr, 0, nullptr, nullptr), 1);
    const char16_t embedded[] = u"ab\0cd";
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, embedded, -1, nullptr, 0, nullptr, nullptr), 3);
}

// With an explicit length the output is not terminated: a caller that needs a NUL has to add it.
// Length 2 of "abc" writes two units and leaves the third alone.
TEST(MultiByteToWideChar, ExplicitLengthAddsNoTerminator)
{
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 2, buffer, 4), 2);
    EXPECT_EQ(buffer[0], u'a');
    EXPECT_EQ(buffer[1], u'b');
    EXPECT_EQ(buffer[2], u'#');
}

// A capacity of 0 makes the call a size query, whether or not a buffer is passed. It returns the
// units needed and writes nothing.
TEST(MultiByteToWideChar, SizeQueryIgnoresTheBuffer)
{
    SetLastError(kUntouched);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, nullptr, 0), 2);
    char16_t buffer[1] = {u'#'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, buffer, 0), 3);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(GetLastError(), kUntouched);
}

// A buffer that is too short gives 0 and ERROR_INSUFFICIENT_BUFFER, not a shortened text with its
// length.
TEST(MultiByteToWideChar, TooSmallBufferFails)
{
    struct Case {
        const char* name;
        std::string utf8;
        int length;  // -1 or the byte count
        int capacity;
    };
    // A length of -1 needs one unit more for the terminator: "hello" then takes 6 and does not fit
    // in 5, and a surrogate pair takes 3 and does not fit in 2.
    const std::vector<Case> cases = {
        {"one short", "hello", 5, 4},
        {"no room for the terminator", "hello", -1, 5},
        {"pair needs two units", "\xF0\x9F\x98\x80", 4, 1},
        {"pair then terminator", "\xF0\x9F\x98\x80", -1, 2},
    };
    for (const Case& c : cases) {
        std::u16string buffer(8, u'#');
        SetLastError(kUntouched);
        EXPECT_EQ(
            MultiByteToWideChar(CP_UTF8, 0, c.utf8.c_str(), c.length, buffer.data(), c.capacity), 0)
            << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << c.name;
        // Only the units from the capacity onwards must be unchanged. What a failed call leaves
        // below it is not checked, so callers should not rely on it.
        EXPECT_EQ(buffer.substr(static_cast<std::size_t>(c.capacity)),
                  std::u16string(8 - static_cast<std::size_t>(c.capacity), u'#'))
            << c.name << ": wrote past the given size";
    }
    // Exactly enough works.
    char16_t exact[5];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "hello", 5, exact, 5), 5);
}

TEST(WideCharToMultiByte, TooSmallBufferFails)
{
    struct Case {
        const char* name;
        std::u16string utf16;
        int length;
        int capacity;
    };
    // The shortage is in bytes, so a single unit can fail: U+20AC needs 3 bytes and U+00E9 needs
    // 2. A surrogate pair needs 4, and its character must not be cut to fit into 3.
    const std::vector<Case> cases = {
        {"one short", u"hello", 5, 4},
        {"no room for the terminator", u"hello", -1, 5},
        {"four bytes into three", Units({0xD83D, 0xDE00}), 2, 3},
        {"three bytes into two", u"\u20AC", 1, 2},
        {"two bytes into one", u"\u00E9", 1, 1},
    };
    for (const Case& c : cases) {
        std::string buffer(8, '#');
        SetLastError(kUntouched);
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, c.utf16.c_str(), c.length, buffer.data(),
                                      c.capacity, nullptr, nullptr),
                  0)
            << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << c.name;
        EXPECT_EQ(buffer.substr(static_cast<std::size_t>(c.capacity)),
                  std::string(8 - static_cast<std::size_t>(c.capacity), '#'))
            << c.name << ": wrote past the given size";
    }
    // One byte larger than the capacity passed below, which is exactly the 3 bytes U+20AC takes.
    char exact[4];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", 1, exact, 3, nullptr, nullptr), 3);
}

// Each case spoils one argument and leaves the rest usable, so the expected error belongs to that
// argument. Unknown flags have their own error, apart from that for other bad arguments.
TEST(MultiByteToWideChar, RefusesBadParameters)
{
    char16_t buffer[8];
    struct Case {
        const char* name;
        UINT codePage;
        DWORD flags;
        LPCSTR source;
        int length;
        LPWSTR output;
        int capacity;
        DWORD error;
    };
    const char* text = "abc";
    const std::vector<Case> cases = {
        {"windows-1252", 1252, 0, text, 3, buffer, 8, ERROR_INVALID_PARAMETER},
        {"OEM code page", 1, 0, text, 3, buffer, 8, ERROR_INVALID_PARAMETER},
        {"UTF-7", 65000, 0, text, 3, buffer, 8, ERROR_INVALID_PARAMETER},
        {"null source", CP_UTF8, 0, nullptr, 3, buffer, 8, ERROR_INVALID_PARAMETER},
        {"zero length", CP_UTF8, 0, text, 0, buffer, 8, ERROR_INVALID_PARAMETER},
        {"length below -1", CP_UTF8, 0, text, -2, buffer, 8, ERROR_INVALID_PARAMETER},
        {"negative capacity", CP_UTF8, 0, text, 3, buffer, -1, ERROR_INVALID_PARAMETER},
        {"null output with capacity", CP_UTF8, 0, text, 3, nullptr, 8, ERROR_INVALID_PARAMETER},
        {"output is the input", CP_UTF8, 0, reinterpret_cast<LPCSTR>(buffer), 3, buffer, 8,
         ERROR_INVALID_PARAMETER},
        {"precomposed flag", CP_UTF8, 1, text, 3, buffer, 8, ERROR_INVALID_FLAGS},
        {"unknown flag", CP_UTF8, 0x100, text, 3, buffer, 8, ERROR_INVALID_FLAGS},
        {"unknown flag on ACP", CP_ACP, 0x100, text, 3, buffer, 8, ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        SetLastError(kUntouched);
        EXPECT_EQ(
            MultiByteToWideChar(c.codePage, c.flags, c.source, c.length, c.output, c.capacity), 0)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

// Besides the checks shared with the other direction, a default character or a pointer for its use
// is refused, on a size query too. The strict flag of the other function has a different value and
// counts as an invalid flag here.
TEST(WideCharToMultiByte, RefusesBadParameters)
{
    char buffer[8];
    const char16_t* text = u"abc";
    BOOL usedDefault = FALSE;
    struct Case {
        const char* name;
        UINT codePage;
        DWORD flags;
        LPCWSTR source;
        int length;
        LPSTR output;
        int capacity;
        LPCSTR defaultChar;
        BOOL* usedDefaultChar;
        DWORD error;
    };
    const std::vector<Case> cases = {
        {"windows-1252", 1252, 0, text, 3, buffer, 8, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"null source", CP_UTF8, 0, nullptr, 3, buffer, 8, nullptr, nullptr,
         ERROR_INVALID_PARAMETER},
        {"zero length", CP_UTF8, 0, text, 0, buffer, 8, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"length below -1", CP_UTF8, 0, text, -5, buffer, 8, nullptr, nullptr,
         ERROR_INVALID_PARAMETER},
        {"negative capacity", CP_UTF8, 0, text, 3, buffer, -1, nullptr, nullptr,
         ERROR_INVALID_PARAMETER},
        {"null output with capacity", CP_UTF8, 0, text, 3, nullptr, 8, nullptr, nullptr,
         ERROR_INVALID_PARAMETER},
        {"default char", CP_UTF8, 0, text, 3, buffer, 8, "?", nullptr, ERROR_INVALID_PARAMETER},
        {"used default char", CP_UTF8, 0, text, 3, buffer, 8, nullptr, &usedDefault,
         ERROR_INVALID_PARAMETER},
        {"default char on a size query", CP_UTF8, 0, text, 3, nullptr, 0, "?", nullptr,
         ERROR_INVALID_PARAMETER},
        {"default char on ACP", CP_ACP, 0, text, 3, buffer, 8, "?", &usedDefault,
         ERROR_INVALID_PARAMETER},
        {"multibyte flag", CP_UTF8, MB_ERR_INVALID_CHARS, text, 3, buffer, 8, nullptr, nullptr,
         ERROR_INVALID_FLAGS},
        {"unknown flag", CP_UTF8, 0x400, text, 3, buffer, 8, nullptr, nullptr, ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        SetLastError(kUntouched);
        EXPECT_EQ(WideCharToMultiByte(c.codePage, c.flags, c.source, c.length, c.output, c.capacity,
                                      c.defaultChar, c.usedDefaultChar),
                  0)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // A refused call must not report through the pointer it was given.
    EXPECT_EQ(usedDefault, FALSE);
}

// Sends the code points from U+0001 to U+10FFFF, without the surrogates, through both strict
// conversions as one long text.
TEST(TextConversion, EveryScalarValueRoundTrips)
{
    std::u16string all;
    for (char32_t value = 1; value <= 0x10FFFF; ++value) {
        // Surrogates are not characters and have no UTF-8 form; one left in would make the strict
        // conversion fail.
        if (value >= 0xD800 && value <= 0xDFFF) {
            continue;
        }
        if (value >= 0x10000) {
            // For U+1F600 the offset is F600: its upper ten bits, 3D, give D83D, and its lower ten
            // bits, 200, give DE00.
            const char32_t offset = value - 0x10000;
            all.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            all.push_back(static_cast<char16_t>(value));
        }
    }
    // NUL is left out of the text, hence 127 and not 128 one-byte values. The three-byte count is
    // 65536 less 2048 shorter values and 2048 surrogates.
    const Outcome narrow = ToNarrow(all, WC_ERR_INVALID_CHARS);
    // 127 one-byte, 1920 two-byte, 61440 three-byte, 1048576 four-byte.
    EXPECT_EQ(narrow.narrow.size(), 127u + 1920u * 2 + 61440u * 3 + 1048576u * 4);
    const Outcome wide = ToWide(narrow.narrow, MB_ERR_INVALID_CHARS);
    // Compared inside EXPECT_TRUE, so a failure does not print two texts of over two million
    // units.
    EXPECT_TRUE(wide.wide == all);
}

}  // namespace
