/*
 * Writes a file under a temporary name in the target's folder and renames it over the target on
 * success. The order is Open, any number of Writes, then Commit; Discard, which the destructor
 * also calls, removes whatever was not committed. written_ holds the temporary name for as long as
 * there is a file to remove, so clearing it is what marks the work as finished. WriteAll and
 * SameFile also work on their own, on a plain descriptor and on two paths.
 */
#include "tools/frameserver/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace veyra::frameserver {
namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

// The file a path names once its links are followed; the path itself when
// that cannot be worked out.
std::string Resolved(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

mode_t NewFileMode()
{
    // The mask can be read only by setting it, so the old one goes straight back. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacingFile::~ReplacingFile()
{
    Discard();
}

bool ReplacingFile::Open(const std::string& path, std::string& error)
{
    shown_ = path;
    target_ = Resolved(path);
    struct stat existing {};
    mode_t mode = NewFileMode();
    if (stat(target_.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error = "cannot write " + shown_ + ": " + Reason(EISDIR);
            return false;
        }
        // Renaming over a file needs no right to the file itself: refuse what
        // its owner keeps from being written, as writing it would.
        if (access(target_.c_str(), W_OK) != 0) {
            error = "cannot write " + shown_ + ": " + Reason(errno);
            return false;
        }
        replaces_ = true;
        // The replacement takes over the permission bits of the file it replaces.
        mode = existing.st_mode & 07777;
    }
    const std::filesystem::path target(target_);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // It must be in the target's folder because rename does not work across file systems. For
    // "out.avi" the pattern is ".out.avi.XXXXXX", and mkostemp overwrites the six X's in place, so
    // the string then holds the real name.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    descriptor_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
        error = "cannot write " + shown_ + ": no file can be created in " + folder.string() + ": " +
                Reason(errno);
        return false;
    }
    written_ = pattern;
    // mkostemp creates the file for its owner alone, whatever the umask, so the intended mode has
    // to be set explicitly.
    fchmod(descriptor_, mode);
    return true;
}

bool ReplacingFile::Write(std::span<const std::uint8_t> bytes, std::string& error)
{
    return WriteAll(descriptor_, bytes, shown_, error);
}

bool ReplacingFile::Commit(std::string& error)
{
    // On the disk before it replaces anything, so that a crash leaves one of
    // the two whole.
    const bool kept = fsync(descriptor_) == 0 && close(descriptor_) == 0;
    // Saved at once, before a later call can change errno.
    const int reason = errno;
    descriptor_ = -1;
    if (!kept) {
        error = "cannot write " + shown_ + ": " + Reason(reason);
        Discard();
        return false;
    }
    if (rename(written_.c_str(), target_.c_str()) != 0) {
        error = "cannot write " + shown_ + ": " + Reason(errno);
        Discard();
        return false;
    }
    // After the rename there is no temporary file left, and the empty name keeps the destructor
    // from trying to unlink one.
    written_.clear();
    return true;
}

bool ReplacingFile::Discard()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    // Nothing is pending after a commit, an earlier discard or an Open that failed, so a repeated
    // call does no harm.
    if (written_.empty()) {
        return false;
    }
    unlink(written_.c_str());
    written_.clear();
    return replaces_;
}

bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes, const std::string& shown,
              std::string& error)
{
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes written sets no errno, so it is reported as EIO instead of looping forever.
        if (written <= 0) {
            error = "cannot write " + shown + ": " + Reason(written < 0 ? errno : EIO);
            return false;
        }
        // write may take only part: if 4 of 10 bytes went out, the next round offers the other 6.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
        // Device and inode together identify a file, so two hard links to it also count as the
        // same.
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return Resolved(a) == Resolved(b);
}

}  // namespace veyra::frameserver
