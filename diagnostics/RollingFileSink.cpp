/*
 * Appends formatted records to a log file and moves that file through numbered generations as it
 * outgrows its limit. Both entries, log and WriteFromSignalHandler, convert the line ends into a
 * buffer and hand the bytes to WriteRecord with mutex_ held. WriteRecord opens the file on its
 * first call, rolls it over once the counted size has passed the limit, and then writes. The
 * constructor works out the paths, and later steps only read them.
 */
#include "diagnostics/RollingFileSink.h"

#include "diagnostics/RecordFormat.h"
#include "platform/prefix/WindowsPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace veyra {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A CR before every LF, written to out; the bytes written, or 0 when they do
// not fit.
std::size_t WithCrLf(std::string_view line, char* out, std::size_t capacity)
{
    std::size_t used = 0;
    for (const char c : line) {
        // Asks for two bytes whatever the character is, so a buffer of twice the line's length
        // always suffices, while a tighter one can be refused although the text would fit.
        if (used + 2 > capacity) {
            return 0;
        }
        if (c == '\n') {
            out[used++] = '\r';
        }
        out[used++] = c;
    }
    return used;
}

}  // namespace

RollingFileSink::RollingFileSink(std::string_view windowsPath, std::uint64_t maxFileSize,
                                 int maxFiles)
    : formatter_(MakeRecordFormatter()),
      maxFileSize_(maxFileSize),
      maxFiles_(std::clamp(maxFiles, 1, static_cast<int>(std::size(generations_))))
{
    // A path that cannot be mapped stays empty. Without the current file's path Open fails;
    // without an older one's, the moves into and out of that generation are skipped.
    for (int generation = 0; generation < maxFiles_; ++generation) {
        const platform::HostPath mapped =
            platform::MapWindowsPath(GenerationName(windowsPath, generation));
        if (mapped.error == ERROR_SUCCESS) {
            generations_[generation] = mapped.path;
        }
    }
}

RollingFileSink::~RollingFileSink()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::string RollingFileSink::GenerationName(std::string_view windowsPath, int generation)
{
    if (generation == 0) {
        return std::string(windowsPath);
    }
    // For generation 1, "Veyra-Lnd.txt" becomes "Veyra-Lnd.1.txt". With no dot, substr takes the
    // whole name and "log" becomes "log.1".
    const std::size_t dot = windowsPath.rfind('.');
    const std::string_view base = windowsPath.substr(0, dot);
    std::string name = std::string(base) + "." + std::to_string(generation);
    if (dot != std::string_view::npos) {
        name += windowsPath.substr(dot);
    }
    return name;
}

void RollingFileSink::log(const spdlog::details::log_msg& msg)
{
    const std::lock_guard lock(mutex_);
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::string converted(formatted.size() * 2, '\0');
    converted.resize(WithCrLf(std::string_view(formatted.data(), formatted.size()),
                              converted.data(), converted.size()));
    WriteRecord(converted);
}

bool RollingFileSink::WriteFromSignalHandler(std::string_view line)
{
    char converted[kMaxSignalLine * 2];
    const std::size_t size =
        line.size() <= kMaxSignalLine ? WithCrLf(line, converted, sizeof converted) : 0;
    if (size == 0) {
        return false;
    }
    // Twenty pauses of 10 ms bound the wait at about 0.2 seconds.
    constexpr int kTries = 20;
    const timespec pause{0, 10'000'000};
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (const std::unique_lock lock(mutex_, std::try_to_lock); lock.owns_lock()) {
            WriteRecord(std::string_view(converted, size));
            // Tells that the lock was obtained; if the file could not be opened, the line has been
            // dropped all the same.
            return true;
        }
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

// A file of exactly maxFileSize_ bytes still takes one more record and rolls over before the next,
// so a file can exceed the limit by its last record.
void RollingFileSink::WriteRecord(std::string_view line)
{
    if (state_ == FileState::NotOpened) {
        state_ = Open() ? FileState::Open : FileState::Failed;
    } else if (state_ == FileState::Open && wroteRecord_ && size_ > maxFileSize_) {
        RollOver();
    }
    wroteRecord_ = true;
    if (state_ == FileState::Open) {
        WriteWhole(line.data(), line.size());
    }
}

bool RollingFileSink::Open()
{
    if (generations_[0].empty()) {
        return false;
    }
    descriptor_ = ::open(generations_[0].c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            // Keeps the destructor from closing the same number again, when it may belong to
            // another file.
            descriptor_ = -1;
        }
        return false;
    }
    // Must be set before the mark is written, because WriteWhole adds the mark's three bytes to
    // it.
    size_ = static_cast<std::uint64_t>(status.st_size);
    if (size_ == 0) {
        WriteWhole(kByteOrderMark, sizeof kByteOrderMark - 1);
    }
    return true;
}

// Failures to delete or rename are ignored: the files that could move have moved.
void RollingFileSink::RollOver()
{
    ::close(descriptor_);
    descriptor_ = -1;
    const int oldest = maxFiles_ - 1;
    if (!generations_[oldest].empty()) {
        ::unlink(generations_[oldest].c_str());
    }
    // Runs from the oldest down, so that each name is vacated before a file moves to it: with
    // three files, .2 is deleted, .1 becomes .2 and the current file becomes .1. With one file
    // there is nothing to move.
    for (int generation = oldest - 1; generation >= 0; --generation) {
        if (!generations_[generation].empty() && !generations_[generation + 1].empty()) {
            ::rename(generations_[generation].c_str(), generations_[generation + 1].c_str());
        }
    }
    if (!Open()) {
        // As when the first opening fails: records are dropped from now on.
        state_ = FileState::Failed;
    }
}

void RollingFileSink::WriteWhole(const char* bytes, std::size_t size)
{
    // A write may take only part of the bytes, so the loop goes on from where it stopped, and
    // size_ grows by what was really written.
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // a full disk loses the record, never the process
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        size_ += static_cast<std::uint64_t>(written);
    }
}

}  // namespace veyra
