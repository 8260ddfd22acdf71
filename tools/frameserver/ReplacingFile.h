#pragma once
// A file a run writes that takes the place of the one its path names only
// when the run succeeds: it is written under a name of its own beside the
// target and renamed over it at the end, so that a run that fails, or is
// killed, leaves the file that was there as it was.

#include <cstdint>
#include <span>
#include <string>

namespace veyra::frameserver {

class ReplacingFile {
public:
    ReplacingFile() = default;
    // Removes the new file unless it took its place.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the new file beside what `path` names (through links); false
    // with the file's name and the system's reason in `error`, for instance
    // when the folder takes no files or the file there may not be written.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return descriptor_ >= 0; }

    bool Write(std::span<const std::uint8_t> bytes, std::string& error);
    // The new file takes the path's place; false with the reason in `error`,
    // the old file then staying.
    bool Commit(std::string& error);
    // Drops what was written; true when a file existed at the path, which
    // stays as it was.
    bool Discard();

private:
    std::string shown_;   // the path as given, for messages
    std::string target_;  // the file the path names, links followed
    std::string written_;
    bool replaces_ = false;
    int descriptor_ = -1;
};

// Writes all of `bytes` to the descriptor; false with the file's name
// (`shown`) and the system's reason in `error`.
bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes, const std::string& shown,
              std::string& error);

// Whether the two paths name one file, through links and different spellings;
// paths of files that do not exist are compared as they would be created.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace veyra::frameserver
