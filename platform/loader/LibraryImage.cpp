#include "platform/loader/LibraryImage.h"

#include "platform/com/HResult.h"
#include "platform/prefix/HostErrors.h"
#include "platform/prefix/HostRead.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veyra::platform {
namespace {

// The host's loader maps what the program headers describe and then reads and
// writes the image through the addresses they give, trusting every one: a file
// cut short faults when a page beyond its end is touched, a header that puts
// the dynamic section, a note or a relocation outside the mapped segments
// faults when it is followed. Everything the loader follows is checked against
// the file's own size and segments first.

// More program headers than any library has; the count is 16 bits.
constexpr ElfW(Half) kMostProgramHeaders = 512;
// Dependencies of dependencies beside the library, as deep as any chain goes.
constexpr int kDeepestDependency = 16;

const char kAnchor = 0;

// This library's own header, mapped with its first segment: whatever the host
// loaded it as is what the process can load.
const ElfW(Ehdr) * OwnHeader()
{
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || info.dli_fbase == nullptr) {
        return nullptr;
    }
    return static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
}

DWORD OpenError(int error)
{
    if (error == ENOENT || error == ENOTDIR) {
        return ERROR_MOD_NOT_FOUND;
    }
    return Win32ErrorFromErrno(error);
}

// An address range of the image, [start, start + size).
struct Range {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};

bool Within(Range inner, std::uint64_t start, std::uint64_t size)
{
    return inner.start >= start && inner.size <= size && inner.start - start <= size - inner.size;
}

bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

class Image {
public:
    Image(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}

    // Whether the headers, the segments and the dynamic section hold together.
    bool Check()
    {
        return ReadHeader() && ReadSegments() && CheckSegments() && CheckSections() &&
               ReadDynamic() && CheckDynamic() && CheckRelocations();
    }

    // The names of the libraries it needs, as the dynamic section gives them.
    std::vector<std::string> Needed() const
    {
        std::vector<std::string> names;
        for (const ElfW(Dyn) & entry : dynamic_) {
            if (entry.d_tag == DT_NEEDED) {
                names.push_back(String(entry.d_un.d_val));
            }
        }
        return names;
    }

private:
    bool Read(std::uint64_t offset, void* buffer, std::size_t size) const
    {
        return Fits(offset, size, size_) && ReadAt(descriptor_, offset, buffer, size);
    }

    bool ReadHeader()
    {
        const ElfW(Ehdr)* own = OwnHeader();
        return Read(0, &header_, sizeof header_) && own != nullptr &&
               std::memcmp(header_.e_ident, ELFMAG, SELFMAG) == 0 &&
               header_.e_ident[EI_CLASS] == own->e_ident[EI_CLASS] &&
               header_.e_ident[EI_DATA] == own->e_ident[EI_DATA] &&
               header_.e_ident[EI_VERSION] == EV_CURRENT && header_.e_type == ET_DYN &&
               header_.e_machine == own->e_machine && header_.e_version == EV_CURRENT &&
               header_.e_ehsize == sizeof(ElfW(Ehdr)) &&
               header_.e_phentsize == sizeof(ElfW(Phdr)) && header_.e_phnum > 0 &&
               header_.e_phnum <= kMostProgramHeaders;
    }

    bool ReadSegments()
    {
        segments_.resize(header_.e_phnum);
        return Read(header_.e_phoff, segments_.data(), segments_.size() * sizeof(ElfW(Phdr)));
    }

    bool CheckLoad(const ElfW(Phdr) & load, const ElfW(Phdr) * previous) const
    {
        const std::uint64_t align = load.p_align;
        const bool alignment = align <= 1 || ((align & (align - 1)) == 0 &&
                                              load.p_vaddr % align == load.p_offset % align);
        // In address order without overlap, as the loader maps them, and in
        // the same order in the file: no two segments share file bytes.
        const bool ordered =
            previous == nullptr || (load.p_vaddr >= previous->p_vaddr + previous->p_memsz &&
                                    load.p_offset >= previous->p_offset + previous->p_filesz);
        // Only a writable segment has memory beyond its file part (the zeroed
        // data): code or constants cut short would run or read as zeros.
        const bool whole = (load.p_flags & PF_W) != 0 ? load.p_filesz <= load.p_memsz
                                                      : load.p_filesz == load.p_memsz;
        // The loader and the unwinder read every segment: none is closed to reading.
        const bool readable = (load.p_flags & PF_R) != 0;
        return Fits(load.p_offset, load.p_filesz, size_) && whole && readable &&
               load.p_vaddr + load.p_memsz >= load.p_vaddr && alignment && ordered;
    }

    bool CheckSegments()
    {
        const ElfW(Phdr)* previous = nullptr;
        for (const ElfW(Phdr) & segment : segments_) {
            if (segment.p_type == PT_LOAD) {
                if (!CheckLoad(segment, previous)) {
                    return false;
                }
                previous = &segment;
                loads_.push_back(segment);
            }
        }
        if (loads_.empty()) {
            return false;
        }
        int dynamicSegments = 0;
        bool executable = false;
        for (const ElfW(Phdr) & load : loads_) {
            executable = executable || (load.p_flags & PF_X) != 0;
        }
        for (const ElfW(Phdr) & segment : segments_) {
            switch (segment.p_type) {
                case PT_DYNAMIC:
                    ++dynamicSegments;
                    dynamicSegment_ = segment;
                    [[fallthrough]];
                case PT_NOTE:
                case PT_GNU_PROPERTY:
                case PT_GNU_EH_FRAME:
                case PT_PHDR:
                    // Read through the mapped image: its bytes lie inside a
                    // segment, where the file holds them.
                    if (!Fits(segment.p_offset, segment.p_filesz, size_) ||
                        segment.p_filesz != segment.p_memsz ||
                        FileOffset({segment.p_vaddr, segment.p_filesz}) != segment.p_offset) {
                        return false;
                    }
                    break;
                case PT_TLS:
                    if (!Fits(segment.p_offset, segment.p_filesz, size_) ||
                        segment.p_filesz > segment.p_memsz ||
                        FileOffset({segment.p_vaddr, segment.p_filesz}) != segment.p_offset) {
                        return false;
                    }
                    break;
                case PT_GNU_RELRO:
                    if (!Mapped({segment.p_vaddr, segment.p_memsz}, PF_W)) {
                        return false;
                    }
                    break;
                default:
                    break;
            }
        }
        return dynamicSegments == 1 && executable;
    }

    // The section headers, when the file still holds them, say where the code
    // and data of the image lie: a segment that a damaged header has made too
    // short for them would fault when they are touched, and one whose file
    // part a damaged header has made too long would start the zeroed data
    // with bytes of the file (the zeroed data is described by no other
    // header). A file without them, or with a table the file does not hold
    // whole, is taken on its segments.
    bool CheckSections() const
    {
        constexpr ElfW(Half) kMostSections = 0xFF00;  // SHN_LORESERVE
        const std::uint64_t count = header_.e_shnum;
        if (header_.e_shoff == 0 || count == 0 || count >= kMostSections ||
            header_.e_shentsize != sizeof(ElfW(Shdr)) ||
            !Fits(header_.e_shoff, count * sizeof(ElfW(Shdr)), size_)) {
            return true;
        }
        std::vector<ElfW(Shdr)> sections(count);
        if (!Read(header_.e_shoff, sections.data(), count * sizeof(ElfW(Shdr)))) {
            return false;
        }
        for (const ElfW(Shdr) & section : sections) {
            const bool zeroed = section.sh_type == SHT_NOBITS;
            // Thread-local zeroed data takes no room in the image.
            if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_size == 0 ||
                (zeroed && (section.sh_flags & SHF_TLS) != 0)) {
                continue;
            }
            const Range range{section.sh_addr, section.sh_size};
            if (zeroed ? !Zeroed(range) : !FileOffset(range)) {
                return false;
            }
        }
        return true;
    }

    // Whether the range lies in the part of a segment past its file bytes,
    // which the loader fills with zeros.
    bool Zeroed(Range range) const
    {
        for (const ElfW(Phdr) & load : loads_) {
            if (Within(range, load.p_vaddr, load.p_memsz) &&
                range.start >= load.p_vaddr + load.p_filesz) {
                return true;
            }
        }
        return false;
    }

    // Whether the range lies in one segment with all of `flags`.
    bool Mapped(Range range, ElfW(Word) flags = 0) const
    {
        for (const ElfW(Phdr) & load : loads_) {
            if ((load.p_flags & flags) == flags && Within(range, load.p_vaddr, load.p_memsz)) {
                return true;
            }
        }
        return false;
    }

    // The file offset of an address range that the file itself holds.
    std::optional<std::uint64_t> FileOffset(Range range) const
    {
        for (const ElfW(Phdr) & load : loads_) {
            if (Within(range, load.p_vaddr, load.p_filesz)) {
                return load.p_offset + (range.start - load.p_vaddr);
            }
        }
        return std::nullopt;
    }

    bool ReadDynamic()
    {
        const std::size_t count = dynamicSegment_.p_filesz / sizeof(ElfW(Dyn));
        dynamic_.resize(count);
        if (count == 0 ||
            !Read(dynamicSegment_.p_offset, dynamic_.data(), count * sizeof(ElfW(Dyn)))) {
            return false;
        }
        // The loader reads up to the terminator: one must be inside the segment.
        for (std::size_t i = 0; i < count; ++i) {
            if (dynamic_[i].d_tag == DT_NULL) {
                dynamic_.resize(i);
                return true;
            }
        }
        return false;
    }

    std::uint64_t Value(ElfW(Sxword) tag) const
    {
        for (const ElfW(Dyn) & entry : dynamic_) {
            if (entry.d_tag == tag) {
                return entry.d_un.d_val;
            }
        }
        return 0;
    }

    bool Has(ElfW(Sxword) tag) const
    {
        for (const ElfW(Dyn) & entry : dynamic_) {
            if (entry.d_tag == tag) {
                return true;
            }
        }
        return false;
    }

    // Every table the loader reads lies in the image, the code it runs at
    // load time in an executable segment, and every name inside the strings.
    bool CheckDynamic()
    {
        const struct {
            ElfW(Sxword) table;
            ElfW(Sxword) size;  // DT_NULL: a size the loader works out itself
        } tables[] = {
            {DT_STRTAB, DT_STRSZ},
            {DT_SYMTAB, DT_NULL},
            {DT_HASH, DT_NULL},
            {DT_GNU_HASH, DT_NULL},
            {DT_RELA, DT_RELASZ},
            {DT_JMPREL, DT_PLTRELSZ},
            {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
            {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
            {DT_VERSYM, DT_NULL},
            {DT_VERNEED, DT_NULL},
            {DT_VERDEF, DT_NULL},
            {DT_PLTGOT, DT_NULL},
        };
        for (const auto& table : tables) {
            if (Has(table.table) &&
                !Mapped({Value(table.table), table.size == DT_NULL ? 1 : Value(table.size)})) {
                return false;
            }
        }
        for (const ElfW(Sxword) code : {DT_INIT, DT_FINI}) {
            if (Has(code) && !Mapped({Value(code), 1}, PF_X)) {
                return false;
            }
        }
        const std::optional<std::uint64_t> strings =
            FileOffset({Value(DT_STRTAB), Value(DT_STRSZ)});
        if (!Has(DT_STRTAB) || !strings) {
            return false;
        }
        strings_.resize(Value(DT_STRSZ));
        if (!Read(*strings, strings_.data(), strings_.size()) ||
            (!strings_.empty() && strings_.back() != '\0')) {
            return false;
        }
        for (const ElfW(Dyn) & entry : dynamic_) {
            const bool named = entry.d_tag == DT_NEEDED || entry.d_tag == DT_SONAME ||
                               entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH;
            if (named && entry.d_un.d_val >= strings_.size()) {
                return false;
            }
        }
        return true;
    }

    // Every place a relocation writes lies in a segment the loader may write.
    bool CheckRelocations() const
    {
        const ElfW(Word) writable = Has(DT_TEXTREL) ? 0 : PF_W;
        if (Has(DT_JMPREL) && Value(DT_PLTREL) != DT_RELA) {
            return false;
        }
        for (const auto& [table, size] :
             {std::pair{DT_RELA, DT_RELASZ}, std::pair{DT_JMPREL, DT_PLTRELSZ}}) {
            if (!Has(table)) {
                continue;
            }
            const std::uint64_t bytes = Value(size);
            const std::optional<std::uint64_t> offset = FileOffset({Value(table), bytes});
            if (!offset || bytes % sizeof(ElfW(Rela)) != 0) {
                return false;
            }
            std::vector<ElfW(Rela)> relocations(bytes / sizeof(ElfW(Rela)));
            if (!Read(*offset, relocations.data(), bytes)) {
                return false;
            }
            for (const ElfW(Rela) & relocation : relocations) {
                if (!Mapped({relocation.r_offset, sizeof(ElfW(Addr))}, writable)) {
                    return false;
                }
            }
        }
        // Packed relative relocations are not read here: refuse what this
        // check cannot follow rather than trust it.
        return !Has(DT_REL) && !Has(DT_RELR);
    }

    std::string String(std::uint64_t offset) const
    {
        return offset < strings_.size() ? std::string(strings_.data() + offset) : std::string();
    }

    int descriptor_;
    std::uint64_t size_;
    ElfW(Ehdr) header_{};
    std::vector<ElfW(Phdr)> segments_;
    std::vector<ElfW(Phdr)> loads_;
    ElfW(Phdr) dynamicSegment_{};
    std::vector<ElfW(Dyn)> dynamic_;
    std::vector<char> strings_;
};

class Checker {
public:
    DWORD Check(const std::filesystem::path& file, int depth)
    {
        const std::string host = file.string();
        struct stat status {};
        if (stat(host.c_str(), &status) != 0) {
            return OpenError(errno);
        }
        if (S_ISDIR(status.st_mode)) {
            return ERROR_ACCESS_DENIED;
        }
        if (!checked_.insert({status.st_dev, status.st_ino}).second) {
            return ERROR_SUCCESS;
        }
        const int descriptor = open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return OpenError(errno);
        }
        Image image(descriptor, static_cast<std::uint64_t>(status.st_size));
        const bool sound = S_ISREG(status.st_mode) && image.Check();
        close(descriptor);
        if (!sound) {
            return ERROR_BAD_EXE_FORMAT;
        }
        // The libraries it needs from its own folder go through the host's
        // loader unchecked unless they are checked here; the system's own are
        // the host's business.
        for (const std::string& name : image.Needed()) {
            const std::filesystem::path beside = file.parent_path() / name;
            std::error_code missing;
            if (name.find('/') != std::string::npos || !std::filesystem::exists(beside, missing)) {
                continue;
            }
            if (depth >= kDeepestDependency) {
                return ERROR_BAD_EXE_FORMAT;
            }
            if (const DWORD error = Check(beside, depth + 1); error != ERROR_SUCCESS) {
                return error == ERROR_BAD_EXE_FORMAT ? error : ERROR_MOD_NOT_FOUND;
            }
        }
        return ERROR_SUCCESS;
    }

private:
    std::set<std::pair<dev_t, ino_t>> checked_;
};

}  // namespace

DWORD CheckLibraryImage(const std::filesystem::path& file)
{
    return Checker().Check(file, 0);
}

}  // namespace veyra::platform
