/*
 * Creates a database file that appears under its name only when complete. DatabaseImage builds the
 * bytes in memory, WriteWhole puts them in an unnamed file and syncs it, and LinkInto gives that
 * file its name. Where unnamed files or that link are not possible, CreateThroughNamedFile does
 * the same by way of a temporary name. Both routes use a hard link, which never replaces an
 * existing file, so the first process to link wins and the others keep its database.
 */
#include "platform/registry/DatabaseFile.h"

#include "platform/registry/RegistryDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace veyra::platform::registry {
namespace {

// The process's umask still takes bits away from this.
constexpr mode_t kFileMode = 0644;

[[noreturn]] void Fail(DWORD code)
{
    throw RegistryFailure{static_cast<LONG>(code)};
}

// The bytes of a database file holding the schema, in WAL mode.
std::vector<unsigned char> DatabaseImage(const char* schema)
{
    sqlite3* opened = nullptr;
    const int result =
        sqlite3_open_v2(":memory:", &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the result is tested, because SQLite can hand out a connection even when
    // opening fails, and that one must be closed too.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close_v2);
    if (result != SQLITE_OK) {
        Fail(ERROR_OUTOFMEMORY);
    }
    const int executed = sqlite3_exec(db.get(), schema, nullptr, nullptr, nullptr);
    if (executed != SQLITE_OK) {
        throw RegistryFailure{ErrorFromSqlite(executed, true)};
    }
    sqlite3_int64 size = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> bytes(
        sqlite3_serialize(db.get(), "main", &size, 0), sqlite3_free);
    // An SQLite header is 100 bytes long; a shorter image would not be a database, and the writes
    // to offsets 18 and 19 rely on the size.
    if (bytes == nullptr || size < 100) {
        Fail(ERROR_OUTOFMEMORY);
    }
    std::vector<unsigned char> image(bytes.get(), bytes.get() + size);
    // The header's file format write and read versions (offsets 18 and 19): 2
    // marks a database in WAL mode, so that no connection has to switch it.
    image[18] = 2;
    image[19] = 2;
    return image;
}

// Owns a descriptor and closes it once. It accepts the negative result of a failed open, so
// callers test Get() before use.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

bool WriteWhole(int fd, const std::vector<unsigned char>& image)
{
    std::size_t written = 0;
    while (written < image.size()) {
        const ssize_t count = write(fd, image.data() + written, image.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 is a failure too, or the loop could turn forever without progress.
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    // The contents must be on disk before the caller links the file, or a crash could leave the
    // name on incomplete data.
    return fsync(fd) == 0;
}

// The new name must reach the disk too, or a crash could lose the file again.
void SyncFolder(const std::filesystem::path& folder)
{
    // A failure here is not reported: the complete file already has its name.
    const Descriptor descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.Get() >= 0) {
        fsync(descriptor.Get());
    }
}

enum class Linked { Ours, Theirs, NotPossible };

Linked LinkInto(int fd, const std::filesystem::path& file)
{
    const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
    // The entry under /proc is a symbolic link to the open file; without AT_SYMLINK_FOLLOW the
    // call would try to link the entry itself.
    if (linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return Linked::Ours;
    }
    return errno == EEXIST ? Linked::Theirs : Linked::NotPossible;
}

// For a file system without unnamed files: a named file of this thread's own,
// linked into place and removed. Only there can a kill leave one behind.
void CreateThroughNamedFile(const std::filesystem::path& file,
                            const std::vector<unsigned char>& image)
{
    const std::filesystem::path fresh =
        file.string() + ".new-" + std::to_string(getpid()) + "-" + std::to_string(gettid());
    std::error_code ignored;
    {
        const Descriptor descriptor(
            open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
        if (descriptor.Get() < 0) {
            Fail(ERROR_CANTOPEN);
        }
        if (!WriteWhole(descriptor.Get(), image)) {
            std::filesystem::remove(fresh, ignored);
            Fail(ERROR_CANTWRITE);
        }
    }
    // EEXIST counts as success because another creator's database is in place. errno is read
    // before the removal, which could change it.
    const bool linked = link(fresh.c_str(), file.c_str()) == 0 || errno == EEXIST;
    std::filesystem::remove(fresh, ignored);
    if (!linked) {
        Fail(ERROR_CANTOPEN);
    }
    SyncFolder(file.parent_path());
}

}  // namespace

void CreateDatabaseFile(const std::filesystem::path& file, const char* schema)
{
    // Built before the folder is touched, so a schema that fails leaves no file.
    const std::vector<unsigned char> image = DatabaseImage(schema);
    const std::filesystem::path folder = file.parent_path();
    const Descriptor unnamed(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kFileMode));
    // Whatever the reason for the failure, the named route is tried, and it throws if it cannot
    // open a file either.
    if (unnamed.Get() < 0) {
        CreateThroughNamedFile(file, image);
        return;
    }
    if (!WriteWhole(unnamed.Get(), image)) {
        Fail(ERROR_CANTWRITE);
    }
    switch (LinkInto(unnamed.Get(), file)) {
        case Linked::Ours:
            SyncFolder(folder);
            return;
        case Linked::Theirs:
            // The unnamed file has no link, so it vanishes when its descriptor closes.
            return;
        case Linked::NotPossible:
            CreateThroughNamedFile(file, image);
            return;
    }
}

}  // namespace veyra::platform::registry
