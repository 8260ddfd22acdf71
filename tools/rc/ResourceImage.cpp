/*
 * Turns a parsed resource list into bytes, then into a C++ source that embeds them.
 * CompileResources loads the files and packs the strings into tables; BuildDirectory lays the
 * results out as a block of fixed entries followed by names and data; NoteSource wraps that
 * directory in a note and prints it as a hexadecimal array. Offsets in the directory count from
 * its first byte, so its data is aligned only when the directory itself starts at a multiple of 4.
 */
#include "tools/rc/ResourceImage.h"

#include "platform/resources/ResourceFormat.h"
#include "tools/rc/Utf16.h"
#include "tools/rc/VersionBlock.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace veyra::rc {
namespace {

constexpr std::size_t kStringsPerTable = 16;

// Writes low byte first whatever the host's byte order; the four bytes from "at" on must exist
// already.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void AppendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    PutWord(bytes, bytes.size() - 4, value);
}

void AppendUnits(std::vector<std::uint8_t>& bytes, const std::u16string& units)
{
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

void Align(std::vector<std::uint8_t>& bytes)
{
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
}

// The limit of 2^31 - 1 keeps sizes and offsets within 31 bits, so the cast loses nothing.
std::uint32_t CheckedSize(std::size_t size)
{
    if (size > 0x7FFFFFFF) {
        throw std::runtime_error("the resources are larger than 2 GiB");
    }
    return static_cast<std::uint32_t>(size);
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error(file.string() + ": cannot be read");
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::vector<CompiledResource> CompileResources(const ResourceList& list)
{
    std::vector<CompiledResource> resources;
    for (const FileResource& file : list.files) {
        resources.push_back(CompiledResource{
            file.type, file.name, file.language,
            file.isVersionDescription ? BuildVersionBlock(file.file) : FileBytes(file.file)});
    }
    // Tables by language and number; each holds its sixteen strings counted.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::u16string>> tables;
    for (const StringResource& string : list.strings) {
        // String 100 goes to table 100 / 16 + 1 = 7, slot 100 % 16 = 4: tables count from 1, slots
        // from 0.
        const auto table = static_cast<std::uint16_t>(string.id / kStringsPerTable + 1);
        std::vector<std::u16string>& texts = tables[{string.language, table}];
        // Changes nothing after the table's first string, so slots already filled survive.
        texts.resize(kStringsPerTable);
        std::u16string& slot = texts[string.id % kStringsPerTable];
        // An empty slot means unused. That works as a test for duplicates because empty texts are
        // refused below.
        if (!slot.empty()) {
            throw std::runtime_error("string " + std::to_string(string.id) + " is given twice");
        }
        slot = Utf16(string.text);
        if (slot.empty() || slot.size() > 0xFFFF) {
            throw std::runtime_error("string " + std::to_string(string.id) +
                                     " must hold 1 to 65535 units");
        }
    }
    // The map yields tables by language, then number, whatever the order in the list; they follow
    // the file resources.
    for (const auto& [key, texts] : tables) {
        std::vector<std::uint8_t> data;
        for (const std::u16string& text : texts) {
            // The count is in UTF-16 units, low byte first. An unused slot writes a count of 0 and
            // no units, which keeps later slots in position.
            data.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
            data.push_back(static_cast<std::uint8_t>(text.size() >> 8));
            AppendUnits(data, text);
        }
        resources.push_back(CompiledResource{kTypeString, key.second, key.first, std::move(data)});
    }
    return resources;
}

std::vector<std::uint8_t> BuildDirectory(const std::vector<CompiledResource>& resources)
{
    using namespace veyra::resources;
    std::vector<std::uint8_t> bytes;
    AppendWord(bytes, kDirectoryMagic);
    AppendWord(bytes, kDirectoryVersion);
    AppendWord(bytes, CheckedSize(resources.size()));
    const std::size_t entries = bytes.size();
    // Reserves zeroed entries first, so that names and data can be appended behind them and their
    // offsets filled in afterwards.
    bytes.resize(entries + resources.size() * kEntryWords * 4);

    // A number is its own word. A name is appended as a counted UTF-16 text on a 4-byte boundary,
    // and the word is its offset with kNameFlag set. Appending may reallocate the bytes, so
    // entries are addressed by index, not by pointer.
    const auto identifier = [&bytes](const Identifier& id) -> std::uint32_t {
        if (const auto* number = std::get_if<std::uint16_t>(&id)) {
            return *number;
        }
        const std::u16string name = Utf16(std::get<std::string>(id));
        Align(bytes);
        const std::uint32_t at = CheckedSize(bytes.size());
        AppendWord(bytes, CheckedSize(name.size()));
        AppendUnits(bytes, name);
        return kNameFlag | at;
    };
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const CompiledResource& resource = resources[i];
        const std::size_t at = entries + i * kEntryWords * 4;
        PutWord(bytes, at, identifier(resource.type));
        PutWord(bytes, at + 4, identifier(resource.name));
        PutWord(bytes, at + 8, resource.language);
        // Must come before the offset is taken: the next word records where the data's first byte
        // will land.
        Align(bytes);
        PutWord(bytes, at + 12, CheckedSize(bytes.size()));
        PutWord(bytes, at + 16, CheckedSize(resource.data.size()));
        bytes.insert(bytes.end(), resource.data.begin(), resource.data.end());
    }
    Align(bytes);
    return bytes;
}

std::string NoteSource(const std::vector<std::uint8_t>& directory, const std::string& origin)
{
    using namespace veyra::resources;
    std::vector<std::uint8_t> note;
    // The name size counts the terminating zero but not the padding that follows it.
    AppendWord(note, static_cast<std::uint32_t>(kResourceNoteName.size() + 1));
    AppendWord(note, CheckedSize(directory.size()));
    AppendWord(note, kResourceNoteType);
    note.insert(note.end(), kResourceNoteName.begin(), kResourceNoteName.end());
    note.push_back(0);
    Align(note);
    note.insert(note.end(), directory.begin(), directory.end());

    std::ostringstream source;
    source << "// Generated by veyra-rc from " << origin << ".\n"
           << "// The module's resources: a note that platform/resources reads.\n\n"
           << "namespace {\n\n"
           << "alignas(4) const unsigned char kResourceNote[] __attribute__((section(\""
           << kResourceSectionName << "\"), used)) = {";
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < note.size(); ++i) {
        source << (i % 16 == 0 ? "\n    " : " ") << "0x" << kDigits[note[i] >> 4]
               << kDigits[note[i] & 0xF] << ",";
    }
    source << "\n};\n\n}  // namespace\n";
    return source.str();
}

}  // namespace veyra::rc
