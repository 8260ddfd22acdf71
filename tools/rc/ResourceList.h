#pragma once
// The resource list veyra-rc compiles: one resource a line.
//
//   # comment
//   LANGUAGE 1033                 language of the lines that follow (default 1033)
//   101 REGISTRY "Script.rgs"     NAME TYPE "FILE": the file's bytes
//   1 VERSION "Module.version"    the version block of a description (VersionBlock.h)
//   STRING 100 "Veyra"            a string of the string table
//
// NAME is a number (1 to 65535) or a name; TYPE is a number, one of the
// standard types MANIFEST, RCDATA, STRING and VERSION, or a name (REGISTRY,
// TYPELIB). Quoted texts are UTF-8, with "" for a quote. A FILE is found
// beside the list, else in the include folders, in their order.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace veyra::rc {

// An integer id or a name.
using Identifier = std::variant<std::uint16_t, std::string>;

struct FileResource {
    Identifier type;
    Identifier name;
    std::uint16_t language = 0;
    std::filesystem::path file;  // found
    bool isVersionDescription = false;
};

struct StringResource {
    std::uint16_t id = 0;
    std::uint16_t language = 0;
    std::string text;
};

struct ResourceList {
    std::vector<FileResource> files;
    std::vector<StringResource> strings;
};

inline constexpr std::uint16_t kTypeString = 6;
inline constexpr std::uint16_t kTypeRcData = 10;
inline constexpr std::uint16_t kTypeVersion = 16;
inline constexpr std::uint16_t kTypeManifest = 24;

// Throws std::runtime_error with the file and line of what is wrong.
ResourceList ReadResourceList(const std::filesystem::path& list,
                              const std::vector<std::filesystem::path>& includeFolders);

}  // namespace veyra::rc
