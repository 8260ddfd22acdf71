#pragma once
// Watches one file by polling: a worker thread looks at the file every
// interval and reports a file that was created, modified or erased.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

enum class FileStatus : std::int32_t { created = 0, modified = 1, erased = 2 };

class FileWatcher {
public:
    // `path` is a Windows path in the prefix ("C:\Windows\Temp\x.txt"). Looks
    // at the file once. Raises std::filesystem::filesystem_error when the file
    // cannot be looked at (operation "directory_entry::status" or
    // "last_write_time"), or when the path has no place in the prefix.
    FileWatcher(const std::string& path, std::int32_t interval);
    // Stops the worker and waits for it to end (at most one look at the file).
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Starts the worker with its own copy of the callback, which it calls on
    // its own thread; an empty callback is never called. A watcher starts
    // once: a further call starts nothing and returns false. A thread that
    // cannot be started raises std::system_error (EAGAIN).
    bool start(const std::function<void(FileStatus)>& callback);

    // Asks the worker to end: it ends after the look it is in or waiting for.
    void stop();

    // Returns once the worker has ended, at once when it has or when no worker
    // was started.
    void waitUntilStopped();

private:
    // The worker's body. A file that cannot be looked at, or a callback that
    // raises, ends it with stopped set.
    void watch(const std::function<void(FileStatus)>& callback);
    // Whether the file exists, and if so its last-write time into `writeTime`.
    bool look(std::uint64_t& writeTime) const;

    std::string path;
    std::int32_t interval;
    std::uint64_t lastWriteTime = 0;
    std::thread worker;
    bool exists = false;
    std::atomic<bool> running{false};
    std::atomic<bool> stopped{false};

    std::filesystem::path hostPath_;
    // Lets stop() end the worker's wait before the interval is over.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};
