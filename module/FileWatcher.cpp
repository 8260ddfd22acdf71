/*
 * Polls one file from a worker thread and calls back when it appears, disappears or gets another
 * write time. The constructor takes the first look as the baseline, so a file already there is not
 * reported as created. The worker then compares each further look with the state kept from the
 * last one. Stopping only signals the worker, while destruction also joins it.
 */
#include "module/FileWatcher.h"

#include "platform/com/HResult.h"
#include "platform/prefix/FileTime.h"
#include "platform/prefix/WindowsPath.h"

#include <chrono>
#include <system_error>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Now plus the interval, saturated at the clock's end.
SteadyClock::time_point Deadline(std::int32_t interval)
{
    const SteadyClock::time_point now = SteadyClock::now();
    const auto step = std::chrono::milliseconds(interval);
    // Subtracting from the maximum keeps the test itself from overflowing, as now + step could.
    // The step is positive here, because watch asks for a deadline only when the interval is above
    // 0.
    if (SteadyClock::time_point::max() - now < step) {
        return SteadyClock::time_point::max();
    }
    return now + step;
}

std::filesystem::path HostPathOf(const std::string& path)
{
    const veyra::platform::HostPath mapped = veyra::platform::MapWindowsPath(path);
    if (mapped.error != ERROR_SUCCESS) {
        // Thrown out of the constructor, so a path that cannot be mapped leaves no watcher behind.
        throw std::filesystem::filesystem_error("directory_entry::status", path,
                                                std::make_error_code(std::errc::invalid_argument));
    }
    return mapped.path;
}

}  // namespace

FileWatcher::FileWatcher(const std::string& path, std::int32_t interval)
    : path(path), interval(interval), hostPath_(HostPathOf(path))
{
    exists = look(lastWriteTime);
}

FileWatcher::~FileWatcher()
{
    stop();
    // The worker uses this object's members, and destroying a joinable std::thread ends the
    // process. The callback must therefore not destroy its own watcher: a thread cannot join
    // itself.
    if (worker.joinable()) {
        worker.join();
    }
}

bool FileWatcher::start(const std::function<void(FileStatus)>& callback)
{
    // The worker stays joinable after its loop ends, so a watcher that has run once refuses a
    // second start.
    if (worker.joinable() || running.exchange(true)) {
        return false;
    }
    try {
        worker = std::thread([this, callback] { watch(callback); });
    } catch (...) {
        // No thread came up, so the flag is taken back and a later start can try again.
        running = false;
        throw;
    }
    return true;
}

void FileWatcher::stop()
{
    {
        // Under the lock, so that the worker cannot miss it between its test
        // and its wait.
        const std::lock_guard lock(wakeMutex_);
        running = false;
    }
    wake_.notify_all();
}

void FileWatcher::waitUntilStopped()
{
    if (!worker.joinable()) {
        return;
    }
    // Does not ask for the stop itself: it blocks until stop is called elsewhere or the watching
    // ends on an error.
    while (!stopped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool FileWatcher::look(std::uint64_t& writeTime) const
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(hostPath_, error);
    const std::filesystem::file_type type = status.type();
    // A query that fails without telling "not found" (a loop of links, a name
    // too long, no access) is an error, not an absent file.
    if (error && type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::unknown) {
        throw std::filesystem::filesystem_error("directory_entry::status", hostPath_, error);
    }
    // Returns with writeTime untouched. A file of unknown type counts as present and goes on to
    // have its time read.
    if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none) {
        return false;
    }
    const std::filesystem::file_time_type written =
        std::filesystem::last_write_time(hostPath_, error);
    if (error) {
        throw std::filesystem::filesystem_error("last_write_time", hostPath_, error);
    }
    writeTime = veyra::platform::FileTimeFromSystemTime(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
    return true;
}

void FileWatcher::watch(const std::function<void(FileStatus)>& callback)
{
    const auto report = [&](FileStatus status) {
        if (callback) {
            callback(status);
        }
    };
    // Nothing may leave a thread's top: a failed look or a raising callback
    // ends the watching.
    try {
        while (running) {
            if (interval > 0) {
                std::unique_lock lock(wakeMutex_);
                // The predicate ignores spurious wake-ups. A stop ends the wait early, but this
                // pass still looks once more and may report a change.
                wake_.wait_until(lock, Deadline(interval), [this] { return !running; });
            }
            std::uint64_t writeTime = 0;
            const bool found = look(writeTime);
            if (!found) {
                if (exists) {
                    exists = false;
                    report(FileStatus::erased);
                }
            } else if (exists) {
                // An earlier time counts too, as when an older copy is put back. A file erased and
                // created again between two looks shows up here as modified, not as two events.
                if (writeTime != lastWriteTime) {
                    lastWriteTime = writeTime;
                    report(FileStatus::modified);
                }
            } else {
                lastWriteTime = writeTime;
                exists = true;
                report(FileStatus::created);
            }
        }
    } catch (...) {
        running = false;
    }
    // Set last, so whoever waits for it knows that no further callback will come.
    stopped = true;
}
