/*
 * Turns the bytes of a .reg file into keys with typed values. DecodeText settles the encoding and
 * yields UTF-16; Reader then goes through that text once, with a cursor that only moves forward,
 * and each helper consumes what it recognises. The first problem is kept in error_, which stops
 * the main loop and makes Run drop the sections already read, so a caller gets the whole file or
 * none of it.
 */
#include "tools/reg/RegFileReader.h"

#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"

#include <charconv>
#include <optional>

namespace veyra::reg {
namespace {

constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";

std::optional<std::u16string> DecodeText(std::string_view bytes, std::string& error)
{
    // Both sides are plain char, so the comparison holds whether or not char is signed.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        if (bytes.size() % 2 != 0) {
            error = "the UTF-16 text ends in half a character";
            return std::nullopt;
        }
        std::u16string text;
        for (std::size_t i = 2; i < bytes.size(); i += 2) {
            // Low byte first: 41 00 becomes U+0041. Without the unsigned casts a byte from 80 up
            // could be sign-extended and spoil the other half of the unit.
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        return text;
    }
    // The mark has to go, since the header is expected at the very start of the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    // A replaced character would be stored as a name or a value that was never
    // in the file.
    if (!platform::IsValidUtf8(bytes)) {
        error = "the file is neither UTF-16 with a byte-order mark nor UTF-8";
        return std::nullopt;
    }
    return platform::Utf8ToUtf16(bytes);
}

// One pass over one text: Run does not reset the cursor, so a Reader serves for a single call. The
// void helpers report trouble only through Fail; the others also return an empty result, which for
// Quoted and HexDigit can simply mean that nothing matched.
class Reader {
public:
    explicit Reader(std::u16string text) : text_(std::move(text)) {}

    ParsedRegFile Run()
    {
        ParsedRegFile parsed;
        if (!ReadHeader()) {
            Fail("the first line is not \"Windows Registry Editor Version 5.00\"");
        }
        while (error_.empty() && !AtEnd()) {
            // ReadSection and ReadValue stop in front of the line end and leave it to this branch.
            // line_ therefore still names their line when they fail.
            if (AtLineEnd()) {
                SkipLineEnd();
            } else if (Peek() == u'[') {
                ReadSection(parsed);
            } else if (parsed.sections.empty()) {
                Fail("a value before the first [key]");
            } else {
                ReadValue(parsed.sections.back());
            }
        }
        if (!error_.empty()) {
            parsed.sections.clear();
            parsed.error = "line " + std::to_string(line_) + ": " + error_;
        }
        return parsed;
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    // The zero returned at the end matches none of the characters the callers look for, so they
    // need no bounds check of their own.
    char16_t Peek() const { return AtEnd() ? u'\0' : text_[at_]; }
    // The end of the text counts as a line end, so the last line may lack its CR LF.
    bool AtLineEnd() const { return AtEnd() || Peek() == u'\r' || Peek() == u'\n'; }

    // CR LF, a lone LF and a lone CR each count as one line.
    void SkipLineEnd()
    {
        if (Peek() == u'\r') {
            ++at_;
        }
        if (Peek() == u'\n') {
            ++at_;
        }
        ++line_;
    }

    // Moves the cursor only on a full match, so callers can try one alternative after another, as
    // ReadValue does with "hex:" and "hex(".
    bool Take(std::u16string_view expected)
    {
        if (std::u16string_view(text_).substr(at_).starts_with(expected)) {
            at_ += expected.size();
            return true;
        }
        return false;
    }

    // Keeps the first problem, which is the most precise one. After a bad escape in a value name,
    // for example, ReadValue also reports that the line is no value, and that second message is
    // dropped.
    void Fail(std::string problem)
    {
        if (error_.empty()) {
            error_ = std::move(problem);
        }
    }

    bool ReadHeader()
    {
        // The line must end right after the header, so "5.001" is refused.
        if (!Take(kHeader) || !AtLineEnd()) {
            return false;
        }
        SkipLineEnd();
        return true;
    }

    // [HKEY_CURRENT_USER\path], to the end of its line.
    void ReadSection(ParsedRegFile& parsed)
    {
        const std::size_t end = text_.find_first_of(u"\r\n", at_);
        const std::u16string_view line =
            std::u16string_view(text_).substr(at_, end == std::u16string::npos ? end : end - at_);
        at_ += line.size();
        // The bracket that counts is the last character of the line: a name may contain "]"
        // itself, but a space after the closing one is an error.
        if (line.size() < 2 || line.back() != u']') {
            Fail("a [key] line without its closing ]");
            return;
        }
        const std::u16string name(line.substr(1, line.size() - 2));
        const std::optional<KeyName> key = ParseKeyName(platform::Utf16ToUtf8(name));
        if (!key) {
            Fail("\"" + platform::Utf16ToUtf8(name) + "\" is no key of HKCU or HKCR");
            return;
        }
        parsed.sections.push_back(RegSection{*key, {}});
    }

    // "text" with \\ and \" for a backslash and a quote; a line end inside is
    // part of the text, as the export writes it.
    std::optional<std::u16string> Quoted()
    {
        // No opening quote is not reported here; the caller knows what else could have stood in
        // this place.
        if (!Take(u"\"")) {
            return std::nullopt;
        }
        std::u16string text;
        while (!AtEnd()) {
            const char16_t unit = text_[at_++];
            if (unit == u'"') {
                return text;
            }
            // Line ends inside quotes do not pass through SkipLineEnd, so they are counted here to
            // keep later error lines right.
            if (unit == u'\n') {
                ++line_;
            }
            if (unit == u'\\') {
                if (AtEnd() || (Peek() != u'\\' && Peek() != u'"')) {
                    Fail("a \\ in a quoted text that is not \\\\ or \\\"");
                    return std::nullopt;
                }
                text.push_back(text_[at_++]);
            } else {
                text.push_back(unit);
            }
        }
        Fail("a quoted text that does not end");
        return std::nullopt;
    }

    // Consumes one digit of either case, or leaves the cursor where it is.
    std::optional<unsigned> HexDigit()
    {
        const char16_t unit = Peek();
        unsigned value = 0;
        if (unit >= u'0' && unit <= u'9') {
            value = unit - u'0';
        } else if (unit >= u'a' && unit <= u'f') {
            value = unit - u'a' + 10;
        } else if (unit >= u'A' && unit <= u'F') {
            value = unit - u'A' + 10;
        } else {
            return std::nullopt;
        }
        ++at_;
        return value;
    }

    // xx,xx,... with "\" and a line end (then indent) after a comma.
    std::optional<std::string> HexBytes()
    {
        std::string bytes;
        // Testing for the line end first lets "hex:" with nothing after it stand for a value of no
        // bytes, which is how the export writes one. A comma at the end of the line closes the
        // list in the same way.
        while (!AtLineEnd()) {
            const auto high = HexDigit();
            const auto low = high ? HexDigit() : std::nullopt;
            if (!low) {
                Fail("hex bytes that are not two hex digits each, separated by commas");
                return std::nullopt;
            }
            bytes.push_back(static_cast<char>(*high << 4 | *low));
            // Without a comma the list is over; ReadValue then checks that the line is too.
            if (!Take(u",")) {
                break;
            }
            if (Take(u"\\")) {
                // AtLineEnd is also true at the end of the text, so AtEnd is tested as well: a
                // continuation needs a line to continue on.
                if (!AtLineEnd() || AtEnd()) {
                    Fail("a \\ that does not end its line inside hex bytes");
                    return std::nullopt;
                }
                SkipLineEnd();
                while (Peek() == u' ') {
                    ++at_;
                }
            }
        }
        return bytes;
    }

    std::optional<DWORD> HexType()
    {
        const std::size_t close = text_.find(u')', at_);
        // At most eight digits, as many as a 32-bit type can have. The limit also refuses a ")"
        // that belongs to something much further on.
        if (close == std::u16string::npos || close == at_ || close - at_ > 8) {
            return std::nullopt;
        }
        const std::string digits =
            platform::Utf16ToUtf8(std::u16string_view(text_).substr(at_, close - at_));
        DWORD type = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), type, 16);
        // from_chars stops at the first character that is no digit, so "7x" parses as 7 and is
        // refused only because end falls short.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        at_ = close + 1;
        return type;
    }

    // @= or "name"=, then "text", dword:xxxxxxxx, hex:... or hex(type):...
    void ReadValue(RegSection& section)
    {
        RegistryValue value{};
        if (Take(u"@")) {
            value.name.clear();
        } else if (const auto name = Quoted()) {
            value.name = *name;
        } else {
            Fail("a line that is neither a [key] nor a value");
            return;
        }
        if (!Take(u"=")) {
            Fail("a value name without = after it");
            return;
        }
        if (Peek() == u'"') {
            const auto text = Quoted();
            // Quoted saw the opening quote, so an empty result means it has already called Fail.
            if (!text) {
                return;
            }
            value.type = REG_SZ;
            // The export leaves the terminator out of the quotes; it is put back here, so "A"
            // becomes the bytes 41 00 00 00 on a little-endian machine.
            std::u16string terminated = *text + u'\0';
            value.data.assign(reinterpret_cast<const char*>(terminated.data()),
                              terminated.size() * sizeof(char16_t));
        } else if (Take(u"dword:")) {
            std::uint32_t number = 0;
            for (int digit = 0; digit < 8; ++digit) {
                const auto nibble = HexDigit();
                if (!nibble) {
                    Fail("dword: without eight hex digits");
                    return;
                }
                // Eight digits of four bits fill the number exactly. 0000000a gives 10, stored
                // below low byte first as 0a 00 00 00.
                number = number << 4 | *nibble;
            }
            value.type = REG_DWORD;
            for (int i = 0; i < 4; ++i) {
                value.data.push_back(static_cast<char>(number >> (8 * i) & 0xFF));
            }
        } else if (Take(u"hex:") || Take(u"hex(")) {
            // Either prefix has been consumed by now; the character just before the cursor tells
            // which one it was.
            const bool binary = text_[at_ - 1] == u':';
            if (binary) {
                value.type = REG_BINARY;
            } else if (const auto type = HexType(); type && Take(u":")) {
                value.type = *type;
            } else {
                Fail("hex( without a hexadecimal type and \"):\"");
                return;
            }
            const auto bytes = HexBytes();
            if (!bytes) {
                return;
            }
            value.data = *bytes;
        } else {
            Fail("a value that is not \"text\", dword: or hex");
            return;
        }
        // A ninth digit after dword: ends up here. The value joins its section only after this
        // check, so a broken line adds nothing.
        if (!AtLineEnd()) {
            Fail("more after the value on its line");
            return;
        }
        section.values.push_back(std::move(value));
    }

    std::u16string text_;
    // Index of the next unit to read; never beyond the size of text_, which Take relies on for its
    // substr.
    std::size_t at_ = 0;
    int line_ = 1;
    // Doubles as the failure flag: empty means that all is well so far.
    std::string error_;
};

}  // namespace

ParsedRegFile ParseRegFile(std::string_view bytes)
{
    ParsedRegFile parsed;
    std::optional<std::u16string> text = DecodeText(bytes, parsed.error);
    // The decoding error is already in parsed.error, and there are no sections to return with it.
    if (!text) {
        return parsed;
    }
    return Reader(std::move(*text)).Run();
}

}  // namespace veyra::reg
