/*
 * Searches ELF note segments for the note that carries a module's resources. For a loaded module
 * it walks the program headers the host loader reports and returns a view into the mapped image.
 * For a file it reads the ELF header, the program headers and each note segment from disk and
 * returns a copy. Both ways end in FindResourceNote, which walks the notes of one segment.
 */
#include "platform/resources/ElfNotes.h"

#include "platform/prefix/HostRead.h"
#include "platform/resources/ResourceFormat.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace veyra::resources {
namespace {

// Files larger than this are not read for their resources.
constexpr std::uint64_t kLargestNoteSegment = 64u << 20;
// Bounds the loop in FileResourceNote; a file that claims more headers is refused as a whole.
constexpr std::uint16_t kMostProgramHeaders = 4096;

// Any alignment but 8, including 0 and 1, is treated as 4.
std::size_t NoteAlignment(std::uint64_t segmentAlignment)
{
    return segmentAlignment == 8 ? 8 : 4;
}

// Rounds up to a multiple of the alignment: 5 at 4 gives (5 + 3) / 4 * 4 = 8, and 8 stays 8.
std::size_t Padded(std::size_t size, std::size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

struct SearchedModule {
    const link_map* module;
    std::span<const std::uint8_t> found;
};

int SearchLoadedModule(dl_phdr_info* info, std::size_t, void* data)
{
    auto* searched = static_cast<SearchedModule*>(data);
    const link_map* module = searched->module;
    const char* name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
    // Returning 0 makes dl_iterate_phdr go on to the next object. The name is compared as well
    // because the load address need not be unique: it is 0 for a program linked at a fixed
    // address.
    if (info->dlpi_addr != module->l_addr || std::strcmp(name, module->l_name) != 0) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE) {
            continue;
        }
        const std::span<const std::uint8_t> notes(
            reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + header.p_vaddr),
            header.p_memsz);
        // A module may have several note segments, so the search goes on until one yields a
        // descriptor.
        searched->found = FindResourceNote(notes, NoteAlignment(header.p_align));
        if (!searched->found.empty()) {
            break;
        }
    }
    // The module was found, with or without the note, so a nonzero result ends the iteration.
    return 1;
}

class File {
public:
    explicit File(const std::filesystem::path& path)
        : descriptor_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~File()
    {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    // A copy would close the same descriptor twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsRegular() const
    {
        struct stat status {};
        // A failed open shows up here as false, so callers need no separate test for it.
        return descriptor_ >= 0 && fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode);
    }

    bool Read(std::uint64_t offset, void* buffer, std::size_t size) const
    {
        return platform::ReadAt(descriptor_, offset, buffer, size);
    }

private:
    int descriptor_;
};

// Compares a file's header with that of the module this function is in, whose mapped image begins
// at dli_fbase. The entry size must match too, since FileResourceNote steps through the table by
// sizeof(ElfW(Phdr)).
bool IsOwnKind(const ElfW(Ehdr) & header)
{
    static const auto* own = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&IsOwnKind), &info);
        return static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
    }();
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && own != nullptr &&
           header.e_ident[EI_CLASS] == own->e_ident[EI_CLASS] &&
           header.e_ident[EI_DATA] == own->e_ident[EI_DATA] &&
           header.e_phentsize == sizeof(ElfW(Phdr));
}

}  // namespace

std::span<const std::uint8_t> FindResourceNote(std::span<const std::uint8_t> notes,
                                               std::size_t alignment)
{
    constexpr std::size_t kNoteHeader = 12;
    while (notes.size() >= kNoteHeader) {
        std::uint32_t header[3];
        std::memcpy(header, notes.data(), sizeof header);
        const std::size_t nameSize = header[0];
        const std::size_t descriptorSize = header[1];
        const std::size_t namePadded = Padded(nameSize, alignment);
        const std::size_t rest = notes.size() - kNoteHeader;
        // The sizes come from the data, so each is compared with what remains and not added to an
        // offset first. A note that overruns the segment ends the search.
        if (namePadded > rest || descriptorSize > rest - namePadded) {
            break;
        }
        const auto* name = reinterpret_cast<const char*>(notes.data() + kNoteHeader);
        const std::span<const std::uint8_t> descriptor =
            notes.subspan(kNoteHeader + namePadded, descriptorSize);
        // The stored name size counts the terminating zero, hence the + 1 and the separate test of
        // the last byte.
        if (header[2] == kResourceNoteType && nameSize == kResourceNoteName.size() + 1 &&
            std::string_view(name, nameSize - 1) == kResourceNoteName && name[nameSize - 1] == 0) {
            return descriptor;
        }
        const std::size_t next = kNoteHeader + namePadded + Padded(descriptorSize, alignment);
        // The last note may lack its trailing padding, which would put next beyond the end.
        if (next >= notes.size()) {
            break;
        }
        notes = notes.subspan(next);
    }
    return {};
}

// The module must not be null, as the callback reads its address and name.
std::span<const std::uint8_t> LoadedResourceNote(const link_map* module)
{
    SearchedModule searched{module, {}};
    dl_iterate_phdr(SearchLoadedModule, &searched);
    return searched.found;
}

std::optional<std::vector<std::uint8_t>> FileResourceNote(const std::filesystem::path& path)
{
    const File file(path);
    ElfW(Ehdr) header{};
    if (!file.IsRegular() || !file.Read(0, &header, sizeof header) || !IsOwnKind(header) ||
        header.e_phnum > kMostProgramHeaders) {
        return std::nullopt;
    }
    for (ElfW(Half) i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!file.Read(header.e_phoff + std::uint64_t{i} * sizeof segment, &segment,
                       sizeof segment)) {
            return std::nullopt;
        }
        // The limit applies to a single note segment: one above 64 MiB is passed over and the
        // remaining headers are still searched.
        if (segment.p_type != PT_NOTE || segment.p_filesz > kLargestNoteSegment) {
            continue;
        }
        std::vector<std::uint8_t> notes(segment.p_filesz);
        if (!file.Read(segment.p_offset, notes.data(), notes.size())) {
            return std::nullopt;
        }
        const std::span<const std::uint8_t> found =
            FindResourceNote(notes, NoteAlignment(segment.p_align));
        if (!found.empty()) {
            // Copied because the found bytes lie in notes, which ends with this pass of the loop.
            return std::vector<std::uint8_t>(found.begin(), found.end());
        }
    }
    return std::vector<std::uint8_t>{};
}

}  // namespace veyra::resources
