/*
 * Builds the binary version resource from a text description. BuildVersionBlock first collects the
 * statements into a fixed structure, a translation and a list of name and text pairs, and only
 * then assembles a tree of Nodes, so TRANSLATION may come after the VALUE lines that depend on it.
 * VALUE lines keep their order. Node::Bytes then serializes the tree from the root, each node's
 * length covering its children.
 */
#include "tools/rc/VersionBlock.h"

#include "platform/resources/VersionInfo.h"
#include "tools/rc/Utf16.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace veyra::rc {
namespace {

// Goes into a node's type word. The unit of the value length goes with it: bytes for 0, UTF-16
// units for 1.
constexpr std::uint16_t kBinaryValue = 0;
constexpr std::uint16_t kTextValue = 1;

// One node of the block, written as the platform lays it out: length, value
// length, type, key, value and children, each part starting at a multiple of 4.
class Node {
public:
    Node(std::u16string key, std::uint16_t type) : key_(std::move(key)), type_(type) {}

    // The length counts bytes here. A value too long for the 16-bit cast cannot get into a block,
    // because Bytes throws for that size.
    void SetBinary(std::vector<std::uint8_t> value)
    {
        value_ = std::move(value);
        valueLength_ = static_cast<std::uint16_t>(value_.size());
    }
    // The length counts units with the terminator, not bytes: "1.0" stores 8 bytes and a length of
    // 4. An empty text still has a length of 1.
    void SetText(const std::u16string& text)
    {
        value_.clear();
        for (const char16_t unit : text + u'\0') {
            value_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            value_.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        valueLength_ = static_cast<std::uint16_t>(text.size() + 1);
    }
    // The reference points into children_, so a later Add to the same node may invalidate it.
    // Finish with a child before adding its sibling.
    Node& Add(Node child)
    {
        children_.push_back(std::move(child));
        return children_.back();
    }

    // Works depth first. For the Translation node, 6 header bytes and 24 key bytes make 30,
    // padding makes 32, and the 4 value bytes give a length of 36.
    std::vector<std::uint8_t> Bytes() const
    {
        // Room for the three header words, filled in last because the total length is known only
        // then.
        std::vector<std::uint8_t> bytes(6, 0);
        for (const char16_t unit : key_ + u'\0') {
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        Pad(bytes);
        bytes.insert(bytes.end(), value_.begin(), value_.end());
        for (const Node& child : children_) {
            // Padding is measured from this node's own start, which is enough because its parent
            // places it at a multiple of 4 too. These bytes count in this node's length, not in
            // the child's.
            Pad(bytes);
            const std::vector<std::uint8_t> childBytes = child.Bytes();
            bytes.insert(bytes.end(), childBytes.begin(), childBytes.end());
        }
        // The length word has 16 bits. Children have already passed this check in their own call.
        if (bytes.size() > 0xFFFF) {
            throw std::runtime_error("the version block is larger than 65535 bytes");
        }
        Put(bytes, 0, static_cast<std::uint16_t>(bytes.size()));
        Put(bytes, 2, valueLength_);
        Put(bytes, 4, type_);
        return bytes;
    }

private:
    static void Pad(std::vector<std::uint8_t>& bytes)
    {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    static void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
    {
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    std::u16string key_;
    std::uint16_t type_;
    std::vector<std::uint8_t> value_;
    std::uint16_t valueLength_ = 0;
    std::vector<Node> children_;
};

// Decimal, or hexadecimal after 0x: 0x3F gives 63. A leading zero does not mean octal, so 010 is
// 10. The digits must fill the text and fit 32 bits; 0x alone is refused.
std::optional<std::uint32_t> Number(const std::string& text)
{
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// "1.2.3.4" as the two 32-bit halves of a version.
std::optional<std::pair<std::uint32_t, std::uint32_t>> FourPartVersion(const std::string& text)
{
    std::uint32_t parts[4]{};
    std::istringstream in(text);
    std::string part;
    for (std::uint32_t& value : parts) {
        const std::optional<std::uint32_t> number =
            std::getline(in, part, '.') ? Number(part) : std::nullopt;
        // A missing part arrives as nullopt. One above 65535 would spill out of its 16-bit half.
        if (!number || *number > 0xFFFF) {
            return std::nullopt;
        }
        value = *number;
    }
    // Refuses a fifth part, as in 1.2.3.4.5.
    if (std::getline(in, part)) {
        return std::nullopt;
    }
    return std::make_pair(parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]);
}

// Reads quoted texts from "at" to the end of the line. Other characters between or after them
// throw, a trailing '#' comment included.
std::vector<std::string> Quoted(const std::string& line, std::size_t at, const std::string& where)
{
    std::vector<std::string> texts;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        if (at == line.size()) {
            return texts;
        }
        if (line[at] != '"') {
            throw std::runtime_error(where + ": quoted texts are expected");
        }
        std::string text;
        for (++at;; ++at) {
            if (at == line.size()) {
                throw std::runtime_error(where + ": text without its closing quote");
            }
            // Tested before the closing quote; otherwise "a""b" would end after the a.
            if (line[at] == '"' && at + 1 < line.size() && line[at + 1] == '"') {
                text.push_back('"');
                ++at;
            } else if (line[at] == '"') {
                ++at;
                break;
            } else {
                text.push_back(line[at]);
            }
        }
        texts.push_back(std::move(text));
    }
}

// Names match in exact case, then numbers are tried. A statement without its value arrives as an
// empty text and throws.
std::uint32_t Symbol(const std::string& text, const std::string& where)
{
    static const std::pair<const char*, std::uint32_t> kSymbols[] = {
        {"VOS_NT", VOS_NT},
        {"VOS_NT_WINDOWS32", VOS_NT_WINDOWS32},
        {"VFT_APP", VFT_APP},
        {"VFT_DLL", VFT_DLL},
    };
    for (const auto& [name, value] : kSymbols) {
        if (text == name) {
            return value;
        }
    }
    const std::optional<std::uint32_t> number = Number(text);
    if (!number) {
        throw std::runtime_error(where + ": \"" + text + "\" is no number or known name");
    }
    return *number;
}

}  // namespace

std::vector<std::uint8_t> BuildVersionBlock(const std::filesystem::path& description)
{
    std::ifstream in(description);
    if (!in) {
        throw std::runtime_error(description.string() + ": cannot be read");
    }
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> translation;
    std::vector<std::pair<std::string, std::string>> values;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        const std::string where = description.string() + ":" + std::to_string(number);
        std::istringstream fields(line);
        std::string keyword;
        if (!(fields >> keyword) || keyword.starts_with('#')) {
            continue;
        }
        if (keyword == "VALUE") {
            // VALUE is the line's first word here, so the search hits the keyword itself and 5
            // steps past it. The raw line is scanned because stream fields would split texts at
            // spaces.
            const std::vector<std::string> texts = Quoted(line, line.find("VALUE") + 5, where);
            if (texts.size() != 2 || texts[0].empty()) {
                throw std::runtime_error(where + ": VALUE takes a name and a text");
            }
            values.emplace_back(texts[0], texts[1]);
            continue;
        }
        std::string first;
        std::string second;
        // Missing words leave these strings empty, which the checks below rely on.
        fields >> first >> second;
        if (keyword == "FILEVERSION" || keyword == "PRODUCTVERSION") {
            const auto version = FourPartVersion(first);
            if (!version || !second.empty()) {
                throw std::runtime_error(where + ": a version has four numbers, as 1.0.0.0");
            }
            (keyword == "FILEVERSION" ? fixed.dwFileVersionMS : fixed.dwProductVersionMS) =
                version->first;
            (keyword == "FILEVERSION" ? fixed.dwFileVersionLS : fixed.dwProductVersionLS) =
                version->second;
        } else if (keyword == "TRANSLATION") {
            const auto language = Number(first);
            const auto codePage = Number(second);
            if (!language || !codePage || *language > 0xFFFF || *codePage > 0xFFFF) {
                throw std::runtime_error(where + ": TRANSLATION takes a language and a code page");
            }
            // A later TRANSLATION replaces an earlier one. Both halves fit 16 bits, as the table
            // key and the packed pair need.
            translation = std::make_pair(*language, *codePage);
        } else if (keyword == "FILEFLAGSMASK") {
            fixed.dwFileFlagsMask = Symbol(first, where);
        } else if (keyword == "FILEFLAGS") {
            fixed.dwFileFlags = Symbol(first, where);
        } else if (keyword == "FILEOS") {
            fixed.dwFileOS = Symbol(first, where);
        } else if (keyword == "FILETYPE") {
            fixed.dwFileType = Symbol(first, where);
        } else if (keyword == "FILESUBTYPE") {
            fixed.dwFileSubtype = Symbol(first, where);
        } else {
            throw std::runtime_error(where + ": unknown statement \"" + keyword + "\"");
        }
    }
    // Needed twice below: it names the string table and fills the Translation value.
    if (!translation) {
        throw std::runtime_error(description.string() + ": TRANSLATION is missing");
    }

    Node root(u"VS_VERSION_INFO", kBinaryValue);
    // The root's header and key take 6 + 32 bytes, so after padding this structure begins at
    // offset 40 of the block.
    std::vector<std::uint8_t> fixedBytes(sizeof fixed);
    std::memcpy(fixedBytes.data(), &fixed, sizeof fixed);
    root.SetBinary(std::move(fixedBytes));

    // Eight hexadecimal digits and the terminator: language 1033 and code page 1200 give 040904B0.
    char tableKey[9];
    std::snprintf(tableKey, sizeof tableKey, "%04X%04X", translation->first, translation->second);
    // This reference stays valid while the values are added, since root gets its next child only
    // after that loop.
    Node& table =
        root.Add(Node(u"StringFileInfo", kTextValue)).Add(Node(Utf16(tableKey), kTextValue));
    for (const auto& [name, text] : values) {
        Node value(Utf16(name), kTextValue);
        value.SetText(Utf16(text));
        table.Add(std::move(value));
    }
    Node variable(u"Translation", kBinaryValue);
    // The language takes the low half and the code page the high one, stored low byte first: 1033
    // and 1200 give the bytes 09 04 B0 04.
    const std::uint32_t pair = translation->first | translation->second << 16;
    variable.SetBinary({static_cast<std::uint8_t>(pair), static_cast<std::uint8_t>(pair >> 8),
                        static_cast<std::uint8_t>(pair >> 16),
                        static_cast<std::uint8_t>(pair >> 24)});
    root.Add(Node(u"VarFileInfo", kTextValue)).Add(std::move(variable));
    return root.Bytes();
}

}  // namespace veyra::rc
