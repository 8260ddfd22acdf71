/*
 * Builds a dump's picture of the address space: a table of mappings, then the ELF modules found
 * among them. ScanMappings copies the kernel's list into the caller's Workspace, interning paths
 * as it goes; FindModules then groups neighbouring mappings of one file and checks the first for
 * an ELF header. Headers and notes are read through ReadOwnMemory, so an unreadable one costs a
 * module or its build id, not a crash. A full mapping or module table ends its scan without an
 * error.
 */
#include "platform/dbghelp/ModuleScan.h"

#include "platform/memory/ProcessMaps.h"

#include <elf.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace veyra::platform::dump {
namespace {

// Offset 0 stands for no path: an empty path and a full pool both give it, and FindModules passes
// over such mappings.
std::uint32_t InternPath(Workspace& workspace, const char* path)
{
    if (path[0] == '\0') {
        return 0;
    }
    const std::size_t length = std::strlen(path);
    // Mappings of one file follow each other: reuse the last path.
    if (workspace.mappingCount > 0) {
        // ScanMappings raises mappingCount only after this call, so the last counted entry is the
        // preceding mapping.
        const Mapping& previous = workspace.mappings[workspace.mappingCount - 1];
        if (std::strcmp(PathOf(workspace, previous.pathOffset), path) == 0) {
            return previous.pathOffset;
        }
    }
    if (workspace.pathPoolUsed + length + 1 > kPathPoolSize) {
        return 0;
    }
    const auto offset = static_cast<std::uint32_t>(workspace.pathPoolUsed);
    std::memcpy(workspace.pathPool + offset, path, length + 1);
    workspace.pathPoolUsed += length + 1;
    return offset;
}

struct NoteHeader {
    Elf64_Word nameSize;
    Elf64_Word descriptionSize;
    Elf64_Word type;
};

std::size_t Align4(std::size_t value)
{
    // Adding 3 and clearing the low two bits rounds up: 5 gives 8, while 4 stays 4.
    return (value + 3) & ~std::size_t{3};
}

// The GNU build id among the notes at [notes, notes + size).
void FindBuildId(std::uintptr_t notes, std::size_t size, ModuleEntry& module)
{
    std::size_t at = 0;
    // Name and description are each padded to 4 bytes. With a 4-byte owner and a 20-byte id, the
    // name starts at 12, the description at 16 and the next note at 36. The 32-bit sizes are
    // summed in 64 bits, so an oversized one carries the position past size and ends the loop.
    while (at + sizeof(NoteHeader) <= size) {
        NoteHeader header{};
        if (ReadOwnMemory(notes + at, &header, sizeof header) != sizeof header) {
            return;
        }
        const std::size_t name = at + sizeof header;
        const std::size_t description = name + Align4(header.nameSize);
        char owner[4] = {};
        if (header.type == NT_GNU_BUILD_ID && header.nameSize == 4 &&
            ReadOwnMemory(notes + name, owner, sizeof owner) == sizeof owner &&
            std::memcmp(owner, "GNU", 4) == 0 && header.descriptionSize <= kMaxBuildIdSize &&
            description + header.descriptionSize <= size) {
            module.buildIdSize =
                ReadOwnMemory(notes + description, module.buildId, header.descriptionSize);
            return;
        }
        at = description + Align4(header.descriptionSize);
    }
}

// Whether the module's start holds an ELF image; then its build id.
bool ReadElfImage(ModuleEntry& module)
{
    Elf64_Ehdr header{};
    // The entry size must match because the loop below steps through the table by
    // sizeof(Elf64_Phdr).
    if (ReadOwnMemory(module.base, &header, sizeof header) != sizeof header ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
        return false;
    }
    std::uintptr_t bias = module.base;
    bool biasKnown = false;
    for (int index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr program{};
        const std::uintptr_t at = module.base + header.e_phoff + index * sizeof program;
        if (ReadOwnMemory(at, &program, sizeof program) != sizeof program) {
            // The ELF header was valid, so the module is kept even though its build id stays
            // unknown.
            return true;
        }
        // The bias turns a p_vaddr into an address. With base 0x7f0000000000 and a first segment
        // at p_vaddr 0 and offset 0, it equals the base; a fixed image linked and mapped at
        // 0x400000 gets 0.
        if (program.p_type == PT_LOAD && !biasKnown) {
            // The first loaded segment starts the image.
            bias = module.base - (program.p_vaddr - program.p_offset);
            biasKnown = true;
        }
        if (program.p_type == PT_NOTE && biasKnown && module.buildIdSize == 0) {
            FindBuildId(bias + program.p_vaddr, program.p_memsz, module);
        }
    }
    return true;
}

void FindModules(Workspace& workspace)
{
    for (std::size_t index = 0; index < workspace.mappingCount;) {
        const Mapping& first = workspace.mappings[index];
        std::size_t next = index + 1;
        // A module can only begin at a named file's offset 0, where the ELF header lies.
        if (first.inode == 0 || first.pathOffset == 0 || first.offset != 0 ||
            PathOf(workspace, first.pathOffset)[0] != '/') {
            index = next;
            continue;
        }
        // Comparing offsets is enough, since InternPath gives neighbours with equal paths the same
        // one.
        while (next < workspace.mappingCount &&
               workspace.mappings[next].pathOffset == first.pathOffset) {
            ++next;
        }
        if (workspace.moduleCount == kMaxModules) {
            return;
        }
        ModuleEntry& module = workspace.modules[workspace.moduleCount];
        // A rejected candidate leaves its data in this slot, which the next one reuses.
        // ReadElfImage also needs buildIdSize to start at 0.
        std::memset(&module, 0, sizeof module);
        module.base = first.start;
        module.end = workspace.mappings[next - 1].end;
        module.pathOffset = first.pathOffset;
        module.firstMapping = index;
        module.mappingCount = next - index;
        module.included = true;
        if (first.readable && ReadElfImage(module)) {
            ++workspace.moduleCount;
        }
        index = next;
    }
}

}  // namespace

const char* PathOf(const Workspace& workspace, std::uint32_t pathOffset)
{
    return workspace.pathPool + pathOffset;
}

void ScanMappings(Workspace& workspace)
{
    ProcessMapsReader reader;
    MemoryMapping mapping;
    while (workspace.mappingCount < kMaxMappings && reader.Next(mapping)) {
        Mapping& entry = workspace.mappings[workspace.mappingCount];
        entry.start = mapping.start;
        entry.end = mapping.end;
        entry.readable = mapping.readable;
        entry.writable = mapping.writable;
        entry.offset = mapping.offset;
        entry.inode = mapping.inode;
        entry.pathOffset = InternPath(workspace, mapping.path);
        ++workspace.mappingCount;
    }
    FindModules(workspace);
}

const Mapping* MappingAtOrAbove(const Workspace& workspace, std::uintptr_t address,
                                std::uintptr_t reach)
{
    for (std::size_t index = 0; index < workspace.mappingCount; ++index) {
        const Mapping& mapping = workspace.mappings[index];
        // The first mapping ending above address decides, which relies on the kernel listing
        // mappings in ascending order. For one at 0x5000, address 0x4800 with reach 0x1000 finds
        // it; address 0x3000 gives null.
        if (mapping.end <= address) {
            continue;
        }
        return mapping.start <= address + reach ? &mapping : nullptr;
    }
    return nullptr;
}

std::size_t ReadOwnMemory(std::uintptr_t address, void* buffer, std::size_t size)
{
    // The kernel does the copying, so a bad address comes back as an error, turned into 0 here,
    // and raises no SIGSEGV. The count can fall short of size, so callers needing a whole
    // structure compare the two.
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    const long copied = ::syscall(SYS_process_vm_readv, ::getpid(), &local, 1, &remote, 1, 0);
    return copied < 0 ? 0 : static_cast<std::size_t>(copied);
}

}  // namespace veyra::platform::dump
