/*
 * Turns the text form of a type library into a TypeLibrary, or into a ParseError with a line
 * number and a message. Parser::Run cuts the text into lines, Fields cuts a line into fields, and
 * Record picks a handler by the current state and the first field. Type appends a description to
 * the library, and Member adds later records to the last one appended, so the order of lines
 * carries meaning. The first error ends the parse. Interface names used by coclasses are checked
 * only after the last line.
 */
#include "platform/typelib/TypeLibrary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace veyra::typelib {
namespace {

struct FlagName {
    std::string_view name;
    WORD flag;
};

// The spellings a head record may use after its fixed fields. Type compares them exactly, case
// included, and combines the matching bits.
constexpr std::array<FlagName, 7> kTypeFlags{{
    {"cancreate", TYPEFLAG_FCANCREATE},
    {"hidden", TYPEFLAG_FHIDDEN},
    {"dual", TYPEFLAG_FDUAL},
    {"nonextensible", TYPEFLAG_FNONEXTENSIBLE},
    {"oleautomation", TYPEFLAG_FOLEAUTOMATION},
    {"restricted", TYPEFLAG_FRESTRICTED},
    {"aggregatable", TYPEFLAG_FAGGREGATABLE},
}};

// The fields are views into the caller's text and must not outlive it; what the library keeps is
// copied into strings. A carriage return counts as a blank, so lines ending in CR LF parse like
// those ending in LF. A blank line gives no fields.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
            ++at;
        }
        // Blanks at the end of a line leave nothing between start and at, and this test keeps that
        // from becoming an empty field.
        if (at > start) {
            fields.push_back(line.substr(start, at - start));
        }
    }
    return fields;
}

// Reads an optional minus sign, then decimal or 0x digits, with a magnitude of at most 32 bits:
// "-0x10" gives -16. The wider result type lets both -1 and 4294967295 come back unchanged, so
// each caller can apply its own range.
std::optional<std::int64_t> Number(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short to count as a prefix, so it is read as decimal, stops at the "x"
    // and is rejected below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole field must be digits: "12a" stops early and fails, and so does 4294967296, which
    // does not fit. A second minus sign fails too, because an unsigned from_chars accepts none.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

// A 32-bit id or value: any pattern of 32 bits, written signed or unsigned.
std::optional<LONG> Long(std::string_view text)
{
    const std::optional<std::int64_t> number = Number(text);
    // Only the lower bound needs a test, since Number already stops at 0xFFFFFFFF.
    if (!number || *number < INT32_MIN) {
        return std::nullopt;
    }
    // Going through the unsigned type keeps the bit pattern, so "0xFFFFFFFF", "4294967295" and
    // "-1" all become -1.
    return static_cast<LONG>(static_cast<std::uint32_t>(*number));
}

// Holds the state of a single parse. Run moves library_ out at the end, so each text needs a new
// Parser, as ParseTypeLibrary makes one.
class Parser {
public:
    std::variant<TypeLibrary, ParseError> Run(std::string_view text)
    {
        std::size_t number = 0;
        while (!text.empty()) {
            // On a last line without a newline, find gives npos: substr then takes the rest, and
            // text becomes empty, which ends the loop.
            const std::size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // Counted before blank and comment lines are skipped, so a reported line is the one an
            // editor shows, starting at 1.
            ++number;
            const std::vector<std::string_view> fields = Fields(line);
            if (fields.empty() || fields[0].starts_with('#')) {
                continue;
            }
            if (std::optional<std::string> error = Record(fields)) {
                return ParseError{number, std::move(*error)};
            }
        }
        if (state_ < State::Types) {
            return ParseError{number, "no library record"};
        }
        // Has to wait for the end because a coclass may name an interface described further down.
        // An error found here carries the number of the last line, not that of the coclass.
        if (std::optional<std::string> error = CheckCoclasses()) {
            return ParseError{number, std::move(*error)};
        }
        return std::move(library_);
    }

private:
    // The order matters: Run compares states with < to see whether the library record has been
    // read.
    enum class State { Start, Version, Types };

    using Result = std::optional<std::string>;

    // Handles one record and returns an error message, or nullopt on success. The state admits the
    // two opening records once each and in order; after that the record's kind alone picks the
    // handler.
    Result Record(const std::vector<std::string_view>& fields)
    {
        const std::string_view kind = fields[0];
        if (state_ == State::Start) {
            if (kind != "typelib" || fields.size() != 2 || fields[1] != "1") {
                return "the text does not start with \"typelib 1\"";
            }
            state_ = State::Version;
            return std::nullopt;
        }
        if (state_ == State::Version) {
            if (kind != "library") {
                return "the library record is missing";
            }
            return Library(fields);
        }
        // Imports are accepted only before the first type description. A later one, or one with
        // the wrong number of fields, falls through to the last error below.
        if (kind == "importlib" && fields.size() == 2 && library_.types.empty()) {
            library_.imports.emplace_back(fields[1]);
            return std::nullopt;
        }
        if (kind == "interface" || kind == "coclass" || kind == "enum" || kind == "struct" ||
            kind == "union") {
            return Type(fields);
        }
        if (kind == "method" || kind == "implements" || kind == "value" || kind == "field") {
            return Member(fields);
        }
        return "unknown or misplaced record \"" + std::string(kind) + "\"";
    }

    Result Library(const std::vector<std::string_view>& fields)
    {
        if (fields.size() != 6) {
            return "library takes a name, an id, a version, a locale and a system";
        }
        library_.name = fields[1];
        const std::optional<GUID> libid = GuidFromString(fields[2]);
        // The parts are separate integers, not a decimal fraction: "1.10" is major 1, minor 10.
        // Without a dot, substr takes the whole field as the major version, and the -1 below gets
        // the record rejected.
        const std::size_t dot = fields[3].find('.');
        const std::optional<std::int64_t> major = Number(fields[3].substr(0, dot));
        // -1 stands for a missing or unreadable minor version.
        const std::int64_t minorValue =
            dot == std::string_view::npos ? -1 : Number(fields[3].substr(dot + 1)).value_or(-1);
        // No upper bound is tested below because Number never returns more than 32 bits, the width
        // of an LCID.
        const std::optional<std::int64_t> lcid = Number(fields[4]);
        if (!libid || !major || *major < 0 || *major > 0xFFFF || minorValue < 0 ||
            minorValue > 0xFFFF || !lcid || *lcid < 0) {
            return "bad library id, version or locale";
        }
        if (fields[5] != "win32" && fields[5] != "win64") {
            return "the system is win32 or win64";
        }
        library_.libid = *libid;
        library_.majorVersion = static_cast<WORD>(*major);
        library_.minorVersion = static_cast<WORD>(minorValue);
        library_.lcid = static_cast<LCID>(*lcid);
        library_.syskind = fields[5] == "win64" ? SYS_WIN64 : SYS_WIN32;
        // Set only after every check has passed; from here on a second library record is reported
        // as misplaced.
        state_ = State::Types;
        return std::nullopt;
    }

    // Fills a local description and appends it only when the whole head record is valid. It then
    // becomes the last type, the one Member adds to.
    Result Type(const std::vector<std::string_view>& fields)
    {
        TypeDescription type;
        const std::string_view kind = fields[0];
        std::size_t firstFlag = 0;
        if (kind == "enum" || kind == "struct" || kind == "union") {
            if (fields.size() != 2) {
                return std::string(kind) + " takes a name";
            }
            type.kind = kind == "enum" ? TKIND_ENUM : kind == "struct" ? TKIND_RECORD : TKIND_UNION;
            // Puts the flag loop's start at its end, since these kinds take no flags.
            firstFlag = fields.size();
        } else {
            const bool isInterface = kind == "interface";
            // Checked before fields[2] and fields[3] are read. The base is known only by its
            // position, so an interface's fourth field is its base and flags start at the fifth,
            // one later than for a coclass.
            if (fields.size() < (isInterface ? 4u : 3u)) {
                return std::string(kind) + " takes a name and an id" +
                       (isInterface ? " and a base" : "");
            }
            const std::optional<GUID> guid = GuidFromString(fields[2]);
            if (!guid) {
                return "bad id \"" + std::string(fields[2]) + "\"";
            }
            type.kind = isInterface ? TKIND_INTERFACE : TKIND_COCLASS;
            type.guid = *guid;
            if (isInterface) {
                type.base = fields[3];
            }
            firstFlag = isInterface ? 4 : 3;
        }
        type.name = fields[1];
        for (std::size_t i = firstFlag; i < fields.size(); ++i) {
            const auto flag = std::find_if(kTypeFlags.begin(), kTypeFlags.end(),
                                           [&](const FlagName& f) { return f.name == fields[i]; });
            if (flag == kTypeFlags.end()) {
                return "unknown flag \"" + std::string(fields[i]) + "\"";
            }
            type.flags |= flag->flag;
        }
        // One set of names serves all kinds, so an enum and an interface cannot share a name, and
        // Find has at most one match. This must come before the move below, which empties
        // type.name.
        if (!names_.insert(type.name).second) {
            return "type \"" + type.name + "\" is described twice";
        }
        library_.types.push_back(std::move(type));
        return std::nullopt;
    }

    // A record belongs to the last type described, and its kind must suit that type: a method
    // after a coclass is an error, as is any member before the first type.
    Result Member(const std::vector<std::string_view>& fields)
    {
        const std::string_view kind = fields[0];
        // Good for this call only: the next push_back on types may move the descriptions elsewhere
        // in memory.
        TypeDescription* owner = library_.types.empty() ? nullptr : &library_.types.back();
        if (kind == "method" && owner != nullptr && owner->kind == TKIND_INTERFACE) {
            return AddMethod(*owner, fields);
        }
        if (kind == "implements" && owner != nullptr && owner->kind == TKIND_COCLASS) {
            return AddImplemented(*owner, fields);
        }
        if (kind == "value" && owner != nullptr && owner->kind == TKIND_ENUM) {
            // The count is tested first so that fields[2] exists; a missing number and an
            // unreadable one end in the same message.
            const std::optional<LONG> value = fields.size() == 3 ? Long(fields[2]) : std::nullopt;
            if (!value) {
                return "value takes a name and a number";
            }
            owner->values.push_back(EnumValue{std::string(fields[1]), *value});
            return std::nullopt;
        }
        if (kind == "field" && owner != nullptr &&
            (owner->kind == TKIND_RECORD || owner->kind == TKIND_UNION)) {
            if (fields.size() != 3) {
                return "field takes a type and a name";
            }
            owner->fields.push_back(Field{std::string(fields[1]), std::string(fields[2])});
            return std::nullopt;
        }
        return "\"" + std::string(kind) + "\" outside the type it belongs to";
    }

    // The fields are the record's kind, the id, the name and the return type, then one field for
    // each parameter. The method is added only after all its parameters have parsed.
    static Result AddMethod(TypeDescription& owner, const std::vector<std::string_view>& fields)
    {
        const std::optional<LONG> id = fields.size() >= 4 ? Long(fields[1]) : std::nullopt;
        if (!id) {
            return "method takes an id, a name and a return type";
        }
        for (const Method& method : owner.methods) {
            // Compares converted values, not spellings, so "-1" and "0xFFFFFFFF" clash.
            if (method.id == *id) {
                return "method id " + std::string(fields[1]) + " is used twice";
            }
        }
        Method method{*id, std::string(fields[2]), std::string(fields[3]), {}};
        for (std::size_t i = 4; i < fields.size(); ++i) {
            const std::string_view parameter = fields[i];
            // In "in:BSTR*:text" the colons are at 2 and 8, so the type is the 5 characters from
            // 3, "BSTR*", and the name starts at 9.
            const std::size_t first = parameter.find(':');
            const std::size_t second =
                first == std::string_view::npos ? first : parameter.find(':', first + 1);
            // With no colon, first is npos and second takes that value, so one test covers both
            // missing colons. The other two reject an empty name and an empty type; an empty
            // direction fails in the comparison below.
            if (second == std::string_view::npos || second + 1 == parameter.size() ||
                second == first + 1) {
                return "parameter \"" + std::string(parameter) + "\" is not DIR:TYPE:NAME";
            }
            const std::string_view direction = parameter.substr(0, first);
            Parameter described;
            if (direction == "in") {
                described.flags = PARAMFLAG_FIN;
            } else if (direction == "out") {
                described.flags = PARAMFLAG_FOUT;
            } else if (direction == "in,out") {
                described.flags = PARAMFLAG_FIN | PARAMFLAG_FOUT;
            } else {
                return "unknown direction \"" + std::string(direction) + "\"";
            }
            described.type = parameter.substr(first + 1, second - first - 1);
            described.name = parameter.substr(second + 1);
            method.parameters.push_back(std::move(described));
        }
        owner.methods.push_back(std::move(method));
        return std::nullopt;
    }

    // Stores the interface by name only; CheckCoclasses looks it up later. Both flags may be
    // given, in either order, and their bits are combined.
    static Result AddImplemented(TypeDescription& owner,
                                 const std::vector<std::string_view>& fields)
    {
        if (fields.size() < 2) {
            return "implements takes an interface name";
        }
        ImplementedInterface implemented{std::string(fields[1]), 0};
        for (std::size_t i = 2; i < fields.size(); ++i) {
            if (fields[i] == "default") {
                implemented.flags |= IMPLTYPEFLAG_FDEFAULT;
            } else if (fields[i] == "source") {
                implemented.flags |= IMPLTYPEFLAG_FSOURCE;
            } else {
                return "unknown flag \"" + std::string(fields[i]) + "\"";
            }
        }
        owner.interfaces.push_back(std::move(implemented));
        return std::nullopt;
    }

    // Needs no test for coclasses, because Member adds interfaces to no other kind. The name must
    // belong to an interface of this library; an enum of that name is refused too.
    Result CheckCoclasses() const
    {
        for (const TypeDescription& type : library_.types) {
            for (const ImplementedInterface& implemented : type.interfaces) {
                const TypeDescription* found = library_.Find(implemented.name);
                if (found == nullptr || found->kind != TKIND_INTERFACE) {
                    return type.name + " implements \"" + implemented.name +
                           "\", which the library does not describe";
                }
            }
        }
        return std::nullopt;
    }

    State state_ = State::Start;
    TypeLibrary library_;
    // Names of the types added so far, kept in step with library_.types by Type.
    std::set<std::string> names_;
};

}  // namespace

// Compares names exactly, case included, and returns null when none matches. The pointer leads
// into types, so adding a type can invalidate it.
const TypeDescription* TypeLibrary::Find(std::string_view typeName) const
{
    for (const TypeDescription& type : types) {
        if (type.name == typeName) {
            return &type;
        }
    }
    return nullptr;
}

std::variant<TypeLibrary, ParseError> ParseTypeLibrary(std::string_view text)
{
    return Parser().Run(text);
}

}  // namespace veyra::typelib
