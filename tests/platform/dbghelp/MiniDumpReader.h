/*
 * Holds the whole file in one string and decodes it by file offset. The constructor reads the
 * header and maps each stream type to its place; the accessors look a stream up there and copy
 * records out through At, List and Bytes. Data that does not fit in the file comes back zeroed or
 * empty, so a truncated dump shows up in what a test expects of the values. Call Valid first,
 * since the constructor does not look at the signature.
 */
#pragma once
// Reads a minidump file back for tests: its streams, threads, modules and
// memory ranges.

#include "platform/dbghelp/Exception.h"
#include "platform/dbghelp/MiniDumpFormat.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veyra::test {

namespace md = veyra::platform::minidump;

// A module record together with the two things it only points to, its name and its CodeView bytes,
// already fetched from the file.
struct DumpModule {
    md::Module record;
    std::string name;
    std::string codeView;  // the CodeView record's bytes
};

class MiniDumpReader {
public:
    explicit MiniDumpReader(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        // A file that cannot be opened reads as empty and ends here too, so Valid is then false.
        if (bytes_.size() < sizeof header_) {
            return;
        }
        header_ = At<md::Header>(0);
        for (ULONG32 index = 0; index < header_.NumberOfStreams; ++index) {
            const auto entry =
                At<md::Directory>(header_.StreamDirectoryRva + index * sizeof(md::Directory));
            // If a type occurs twice in the directory, the later entry wins.
            streams_[entry.StreamType] = entry.Location;
        }
    }

    bool Valid() const
    {
        return bytes_.size() >= sizeof header_ && header_.Signature == md::kSignature;
    }
    const md::Header& Header() const { return header_; }
    bool HasStream(ULONG32 type) const { return streams_.count(type) != 0; }
    std::string StreamBytes(ULONG32 type) const
    {
        // A missing stream and an empty one both give an empty string; HasStream tells them apart.
        const auto found = streams_.find(type);
        return found == streams_.end() ? std::string() : Bytes(found->second);
    }

    std::vector<md::Thread> Threads() const { return List<md::Thread>(md::ThreadListStream); }
    std::vector<md::MemoryDescriptor> Memory() const
    {
        return List<md::MemoryDescriptor>(md::MemoryListStream);
    }
    std::vector<DumpModule> Modules() const
    {
        std::vector<DumpModule> modules;
        for (const md::Module& record : List<md::Module>(md::ModuleListStream)) {
            modules.push_back({record, String(record.ModuleNameRva), Bytes(record.CvRecord)});
        }
        return modules;
    }
    std::optional<md::ExceptionStreamRecord> Exception() const
    {
        if (!HasStream(md::ExceptionStream)) {
            return std::nullopt;
        }
        return At<md::ExceptionStreamRecord>(streams_.at(md::ExceptionStream).Rva);
    }
    CONTEXT Context(const md::LocationDescriptor& location) const
    {
        CONTEXT context{};
        // The size must match exactly. Otherwise the context stays zeroed, and a test sees it by
        // an Rip of 0.
        if (location.DataSize == sizeof context && location.Rva + sizeof context <= bytes_.size()) {
            std::memcpy(&context, bytes_.data() + location.Rva, sizeof context);
        }
        return context;
    }
    // The bytes the dump holds at address, empty when no range has them all.
    std::string MemoryAt(std::uint64_t address, std::size_t size) const
    {
        for (const md::MemoryDescriptor& range : Memory()) {
            // The whole request must lie in one range. For a range of 0x100 bytes at 0x1000,
            // stored at file offset 0x500, 8 bytes at 0x10F8 are read from 0x5F8, while 8 bytes at
            // 0x10F9 would end at 0x1101 and are not found here.
            if (address >= range.StartOfMemoryRange &&
                address + size <= range.StartOfMemoryRange + range.Memory.DataSize) {
                return bytes_.substr(range.Memory.Rva + (address - range.StartOfMemoryRange), size);
            }
        }
        return std::string();
    }
    std::string String(md::RVA rva) const
    {
        if (rva + 4 > bytes_.size()) {
            return std::string();
        }
        const auto length = At<ULONG32>(rva);
        std::string text;
        // The length in front of the text counts bytes, not units: a length of 6 gives units at 0,
        // 2 and 4. Units outside ASCII become '?', so a surrogate pair gives two of them.
        for (ULONG32 at = 0; at + 2 <= length; at += 2) {
            const auto unit = At<char16_t>(rva + 4 + at);
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }

private:
    template <class T>
    T At(std::size_t offset) const
    {
        // Copied with memcpy because a record can sit at any offset in the string, aligned for its
        // type or not.
        T value{};
        if (offset + sizeof value <= bytes_.size()) {
            std::memcpy(&value, bytes_.data() + offset, sizeof value);
        }
        return value;
    }
    std::string Bytes(const md::LocationDescriptor& location) const
    {
        // The cast makes the sum 64 bits wide, so that a large offset and size cannot wrap round
        // and pass the check.
        if (location.Rva + static_cast<std::size_t>(location.DataSize) > bytes_.size()) {
            return std::string();
        }
        return bytes_.substr(location.Rva, location.DataSize);
    }
    template <class T>
    std::vector<T> List(ULONG32 type) const
    {
        std::vector<T> items;
        const auto found = streams_.find(type);
        if (found == streams_.end()) {
            return items;
        }
        // A list stream is a 32-bit count with the records packed right behind it, so record n
        // starts at 4 + n * sizeof(T). A missing stream gives an empty list, the same as a count
        // of zero.
        const auto count = At<ULONG32>(found->second.Rva);
        for (ULONG32 index = 0; index < count; ++index) {
            items.push_back(At<T>(found->second.Rva + 4 + index * sizeof(T)));
        }
        return items;
    }

    std::string bytes_;
    md::Header header_{};
    std::map<ULONG32, md::LocationDescriptor> streams_;
};

}  // namespace veyra::test
