#pragma once
// Reading a resource directory (platform/resources/ResourceFormat.h) from
// bytes that may come from any file: every offset and size is checked.

#include "platform/com/WinTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veyra::resources {

// A resource type or name: an integer id, or (id 0) a name kept in upper case,
// since resource names compare without regard to case.
struct ResourceId {
    std::uint32_t id = 0;
    std::u16string name;

    static ResourceId Integer(std::uint32_t id);
    static ResourceId Name(std::u16string_view name);
    // What the platform's functions take: MAKEINTRESOURCE(id), "#123", or a
    // name. nullopt for null.
    static std::optional<ResourceId> FromArgument(LPCWSTR argument);

    bool operator==(const ResourceId&) const = default;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    std::span<const std::uint8_t> data;
    // Where the entry is recorded in the directory: its identity as a handle.
    const std::uint8_t* record = nullptr;
};

struct ResourceLookup {
    const ResourceEntry* entry = nullptr;
    // When nothing was found: ERROR_RESOURCE_TYPE_NOT_FOUND,
    // ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_RESOURCE_LANG_NOT_FOUND.
    DWORD error = 0;
};

class ResourceDirectory {
public:
    // nullopt when the bytes are not a directory of this format or any entry
    // reaches outside them.
    static std::optional<ResourceDirectory> Parse(std::span<const std::uint8_t> bytes);

    const std::vector<ResourceEntry>& Entries() const { return entries_; }

    // Language 0 asks for the best one: neutral, then U.S. English, then the
    // first recorded; any other language must match exactly.
    ResourceLookup Find(const ResourceId& type, const ResourceId& name, WORD language) const;

    // The entry recorded at `record`, or null when none is.
    const ResourceEntry* EntryAt(const void* record) const;

private:
    std::vector<ResourceEntry> entries_;
};

}  // namespace veyra::resources
