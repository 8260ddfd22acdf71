#include "platform/prefix/FolderEntry.h"

#include "platform/text/CaseFolding.h"
#include "platform/text/Utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace veyra::platform {
namespace {

// A name as UTF-16 units, converted into fixed storage. One an entry can be:
// every unit comes from at least one byte, and names have at most NAME_MAX.
struct WideName {
    explicit WideName(std::string_view name)
        : size(Utf8ToUtf16(name, units, sizeof units / sizeof units[0]))
    {
    }
    // Two units to spare: a name that fills the rest may have been cut, and
    // is longer than any entry anyway.
    bool MayBeAnEntry() const { return size <= NAME_MAX; }
    std::u16string_view View() const { return std::u16string_view(units, size); }

    char16_t units[NAME_MAX + 2];
    std::size_t size;
};

}  // namespace

std::size_t EntryNamedIgnoringCase(const char* folder, std::string_view name, char* found)
{
    const WideName wanted(name);
    if (!wanted.MayBeAnEntry()) {
        return 0;
    }
    const int directory = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return 0;
    }
    std::size_t foundSize = 0;
    alignas(dirent64) char entries[4096];
    for (ssize_t got; (got = ::getdents64(directory, entries, sizeof entries)) > 0;) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
            offset += entry->d_reclen;
            const std::string_view candidate(entry->d_name);
            if (candidate == "." || candidate == ".." || candidate.size() >= kEntryNameCapacity ||
                !EqualIgnoringCase(WideName(candidate).View(), wanted.View())) {
                continue;
            }
            if (foundSize == 0 || candidate < std::string_view(found, foundSize)) {
                std::memcpy(found, candidate.data(), candidate.size());
                found[candidate.size()] = '\0';
                foundSize = candidate.size();
            }
        }
    }
    ::close(directory);
    return foundSize;
}

}  // namespace veyra::platform
