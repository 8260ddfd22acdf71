#pragma once
// Reading a .reg file back: what the export writes (RegFile.h), so that an
// import restores exactly the keys, value names, types and bytes exported.

#include "tools/reg/KeyContents.h"
#include "tools/reg/KeyName.h"

#include <string>
#include <string_view>
#include <vector>

namespace veyra::reg {

struct RegSection {
    KeyName key;
    std::vector<RegistryValue> values;
};

struct ParsedRegFile {
    std::vector<RegSection> sections;
    std::string error;  // empty when the whole file was read
};

// The file's bytes: UTF-16LE with a byte-order mark, as the export writes
// them, or UTF-8 text (with or without a byte-order mark) as an editor may
// save it. An error names the line and what is wrong there.
ParsedRegFile ParseRegFile(std::string_view bytes);

}  // namespace veyra::reg
