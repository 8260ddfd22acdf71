/*
 * Reads small files and links relative to an open folder descriptor, with a bound on what is kept
 * in memory. ReadProcessCredentials parses the "status" text that ReadSmallFile returns;
 * ReadSmallFile opens the file and leaves the type check and the bounded reading to ReadWholeFile.
 * Except in the credentials parser, failures are told apart through errno, which therefore has to
 * survive any cleanup.
 */
#include "platform/security/ProcFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace veyra::platform {
namespace {

constexpr std::size_t kStatusLimit = 16 * 1024;

// "Uid:\t1000\t1000\t1000\t1000": real, effective, saved, file system.
std::optional<unsigned> EffectiveId(const std::string& status, const std::string& key)
{
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with(key)) {
            continue;
        }
        std::istringstream fields(line.substr(key.size()));
        unsigned real = 0;
        unsigned effective = 0;
        // real is read only to step over the first number: "Uid:\t1000\t0\t0\t0" gives 0.
        if (fields >> real >> effective) {
            return effective;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProcessCredentials> ReadProcessCredentials(int procFolder)
{
    const std::optional<std::string> status = ReadSmallFile(procFolder, "status", kStatusLimit);
    if (!status) {
        return std::nullopt;
    }
    const auto uid = EffectiveId(*status, "Uid:");
    const auto gid = EffectiveId(*status, "Gid:");
    if (!uid || !gid) {
        return std::nullopt;
    }
    return ProcessCredentials{static_cast<uid_t>(*uid), static_cast<gid_t>(*gid)};
}

bool ReadProcLink(int procFolder, const char* name, std::string& target)
{
    std::string buffer(4096, '\0');
    // readlinkat adds no terminator and cuts a long target silently. A completely filled buffer is
    // therefore treated as cut: 4095 bytes pass, 4096 fail.
    const ssize_t length = readlinkat(procFolder, name, buffer.data(), buffer.size());
    if (length < 0) {
        return false;
    }
    if (static_cast<std::size_t>(length) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    buffer.resize(static_cast<std::size_t>(length));
    target = std::move(buffer);
    return true;
}

std::optional<std::string> ReadWholeFile(int file, std::size_t limit)
{
    struct stat info {};
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    // /proc files report a size of 0, so the read itself keeps the bound.
    std::string content;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(file, chunk, sizeof chunk);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return content;
        }
        // Tested before appending, so content never exceeds the limit. A file of exactly limit
        // bytes passes, as the next read returns 0.
        if (content.size() + static_cast<std::size_t>(got) > limit) {
            errno = EFBIG;
            return std::nullopt;
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ReadSmallFile(int folder, const char* name, std::size_t limit)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; ReadWholeFile then
    // rejects it as not regular.
    const int file = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        // O_NOFOLLOW reports a link as ELOOP; callers are promised EINVAL for anything that is not
        // a regular file.
        if (errno == ELOOP) {
            errno = EINVAL;
        }
        return std::nullopt;
    }
    std::optional<std::string> content = ReadWholeFile(file, limit);
    // close may overwrite the errno that explains a failed read.
    const int error = errno;
    close(file);
    errno = error;
    return content;
}

}  // namespace veyra::platform
