/*
 * Turns the bytes of a resource directory into a list of entries and finds entries in it by type,
 * name and language. Parse reads through Reader, which checks each access against the size of the
 * bytes, and rejects the whole directory if one record is bad. ResourceId gives integer ids and
 * names one form, with names in upper case, so ids from the directory and from callers' arguments
 * compare alike. Find returns pointers into the directory's own list, so the directory must
 * outlive them.
 */
#include "platform/resources/ResourceDirectory.h"

#include "platform/com/HResult.h"
#include "platform/resources/ResourceFormat.h"

namespace veyra::resources {
namespace {

constexpr WORD kLanguageNeutral = 0;
constexpr WORD kLanguageEnglishUs = 0x0409;

// Only a to z change; other letters, accented ones included, must match exactly.
char16_t Upper(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// A bounds-checked little-endian view of the directory's bytes.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<std::uint32_t> Word(std::size_t offset) const
    {
        // The offset is tested first so that the subtraction cannot wrap below zero.
        if (offset > bytes_.size() || bytes_.size() - offset < 4) {
            return std::nullopt;
        }
        // Put together byte by byte, so neither the host's byte order nor the alignment of the
        // offset matters.
        const std::uint8_t* p = bytes_.data() + offset;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

    std::optional<std::span<const std::uint8_t>> Bytes(std::size_t offset, std::size_t size) const
    {
        if (offset > bytes_.size() || bytes_.size() - offset < size) {
            return std::nullopt;
        }
        return bytes_.subspan(offset, size);
    }

    // Without kNameFlag the value is the integer id itself. With it, the remaining bits are an
    // offset to a 32-bit count of UTF-16 units, followed by the units: a count of 3 takes 4 + 6
    // bytes. Id 0 and empty names are refused.
    std::optional<ResourceId> Id(std::uint32_t value) const
    {
        if ((value & kNameFlag) == 0) {
            if (value == 0 || value > kLargestIntegerId) {
                return std::nullopt;
            }
            return ResourceId::Integer(value);
        }
        const std::size_t offset = value & ~kNameFlag;
        const std::optional<std::uint32_t> units = Word(offset);
        if (!units || *units == 0) {
            return std::nullopt;
        }
        const auto text = Bytes(offset + 4, static_cast<std::size_t>(*units) * 2);
        if (!text) {
            return std::nullopt;
        }
        std::u16string name(*units, u'\0');
        for (std::size_t i = 0; i < name.size(); ++i) {
            name[i] = static_cast<char16_t>((*text)[2 * i] | (*text)[2 * i + 1] << 8);
        }
        return ResourceId::Name(name);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

ResourceId ResourceId::Integer(std::uint32_t id)
{
    ResourceId result;
    result.id = id;
    return result;
}

// Raises the name to upper case here, so that comparing two ids needs no case handling.
ResourceId ResourceId::Name(std::u16string_view name)
{
    ResourceId result;
    result.name.reserve(name.size());
    for (const char16_t unit : name) {
        result.name.push_back(Upper(unit));
    }
    return result;
}

std::optional<ResourceId> ResourceId::FromArgument(LPCWSTR argument)
{
    const auto value = reinterpret_cast<std::uintptr_t>(argument);
    if (value == 0) {
        return std::nullopt;
    }
    // Small values are integer ids passed in place of a pointer and must not be dereferenced;
    // anything larger is read as a terminated string.
    if (value <= kLargestIntegerId) {
        return Integer(static_cast<std::uint32_t>(value));
    }
    const std::u16string_view text(argument);
    // "#42" is the integer id 42, built up as 4 and then 42. "#" alone is an ordinary name, while
    // "#4x" is refused and not taken as a name.
    if (text.size() > 1 && text.front() == u'#') {
        std::uint32_t id = 0;
        for (const char16_t unit : text.substr(1)) {
            // The limit is tested before each digit as well, so a long number is refused early
            // instead of growing further.
            if (unit < u'0' || unit > u'9' || id > kLargestIntegerId) {
                return std::nullopt;
            }
            id = id * 10 + static_cast<std::uint32_t>(unit - u'0');
        }
        if (id == 0 || id > kLargestIntegerId) {
            return std::nullopt;
        }
        return Integer(id);
    }
    return Name(text);
}

std::optional<ResourceDirectory> ResourceDirectory::Parse(std::span<const std::uint8_t> bytes)
{
    const Reader reader(bytes);
    const auto magic = reader.Word(0);
    const auto version = reader.Word(4);
    const auto count = reader.Word(8);
    if (!magic || *magic != kDirectoryMagic || !version || *version != kDirectoryVersion ||
        !count) {
        return std::nullopt;
    }
    const std::size_t entryBytes = kEntryWords * 4;
    // Limits the count to the records that fit after the header, before memory is reserved for it.
    // Dividing avoids a product that could overflow. The loop below relies on this check when it
    // dereferences the words of a record untested.
    if (*count > (bytes.size() - kHeaderWords * 4) / entryBytes) {
        return std::nullopt;
    }
    ResourceDirectory directory;
    directory.entries_.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::size_t at = kHeaderWords * 4 + i * entryBytes;
        const auto type = reader.Id(*reader.Word(at));
        const auto name = reader.Id(*reader.Word(at + 4));
        const std::uint32_t language = *reader.Word(at + 8);
        const auto data = reader.Bytes(*reader.Word(at + 12), *reader.Word(at + 16));
        // The language is checked before it is narrowed: 0x10409 would otherwise turn into 0x0409.
        if (!type || !name || language > 0xFFFF || !data) {
            return std::nullopt;
        }
        // The last field is the address of the record within the bytes, which EntryAt uses as its
        // identity, so the bytes must stay in place while the directory is in use.
        directory.entries_.push_back(
            ResourceEntry{*type, *name, static_cast<WORD>(language), *data, bytes.data() + at});
    }
    return directory;
}

// A specific language must match exactly; there is no fallback to another one. For the neutral
// language the order is neutral, US English, then the first entry listed: with entries 0x0407 and
// 0x0409 the second is chosen. Among duplicates the earliest wins.
ResourceLookup ResourceDirectory::Find(const ResourceId& type, const ResourceId& name,
                                       WORD language) const
{
    bool typeFound = false;
    const ResourceEntry* first = nullptr;
    const ResourceEntry* neutral = nullptr;
    const ResourceEntry* english = nullptr;
    for (const ResourceEntry& entry : entries_) {
        if (entry.type != type) {
            continue;
        }
        // Noted before the name is compared, so that an unknown type and an unknown name give
        // different errors.
        typeFound = true;
        if (entry.name != name) {
            continue;
        }
        if (language != kLanguageNeutral && entry.language == language) {
            return {&entry, ERROR_SUCCESS};
        }
        if (first == nullptr) {
            first = &entry;
        }
        if (neutral == nullptr && entry.language == kLanguageNeutral) {
            neutral = &entry;
        }
        if (english == nullptr && entry.language == kLanguageEnglishUs) {
            english = &entry;
        }
    }
    if (!typeFound) {
        return {nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND};
    }
    if (first == nullptr) {
        return {nullptr, ERROR_RESOURCE_NAME_NOT_FOUND};
    }
    // The name exists but not in the requested language, as a match would have returned from
    // within the loop.
    if (language != kLanguageNeutral) {
        return {nullptr, ERROR_RESOURCE_LANG_NOT_FOUND};
    }
    if (neutral != nullptr) {
        return {neutral, ERROR_SUCCESS};
    }
    return {english != nullptr ? english : first, ERROR_SUCCESS};
}

// Compares addresses without reading through record, so a pointer that did not come from this
// directory gives null.
const ResourceEntry* ResourceDirectory::EntryAt(const void* record) const
{
    for (const ResourceEntry& entry : entries_) {
        if (entry.record == record) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace veyra::resources
