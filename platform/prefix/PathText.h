#pragma once
// A host path put together in storage that the caller gives, never allocating,
// for the file functions a fatal-signal handler calls (CreateFileW and what it
// maps the path with). Components are joined with "/"; the text never ends in
// a separator unless it is the root "/" itself.

#include <climits>
#include <cstddef>
#include <string_view>

namespace veyra::platform {

class PathText {
public:
    // capacity counts the terminator.
    PathText(char* storage, std::size_t capacity);
    PathText(const PathText&) = delete;
    PathText& operator=(const PathText&) = delete;

    // Each returns false when the result does not fit, leaving the text as it was.
    bool Assign(std::string_view text);
    // Adds "/" (unless the text ends in one) and the component.
    bool Append(std::string_view component);

    // Back to the text before the last Append: up to its last "/".
    void RemoveLast();
    // Back to an earlier size.
    void Truncate(std::size_t size);

    std::string_view View() const { return std::string_view(storage_, size_); }
    const char* CString() const { return storage_; }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

private:
    char* storage_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

// A PathText of PATH_MAX bytes, the longest path the host's calls take.
class HostPathText : public PathText {
public:
    HostPathText() : PathText(storage_, sizeof storage_) {}

private:
    char storage_[PATH_MAX];
};

}  // namespace veyra::platform
