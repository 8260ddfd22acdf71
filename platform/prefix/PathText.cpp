/*
 * Edits a path in place in the caller's buffer. Later size changes go through Truncate, which
 * keeps the text terminated, and the growing calls check the fit before they write.
 */
#include "platform/prefix/PathText.h"

#include <cstring>

namespace veyra::platform {

PathText::PathText(char* storage, std::size_t capacity) : storage_(storage), capacity_(capacity)
{
    storage_[0] = '\0';
}

bool PathText::Assign(std::string_view text)
{
    if (text.size() >= capacity_) {
        return false;
    }
    std::memcpy(storage_, text.data(), text.size());
    Truncate(text.size());
    return true;
}

bool PathText::Append(std::string_view component)
{
    const bool separated = size_ > 0 && storage_[size_ - 1] == '/';
    // Adding "b" to "/a" gives 2 + 1 + 1 = 4, which needs a capacity of at least 5.
    const std::size_t grown = size_ + (separated ? 0 : 1) + component.size();
    if (grown >= capacity_) {
        return false;
    }
    if (!separated) {
        storage_[size_] = '/';
    }
    std::memcpy(storage_ + grown - component.size(), component.data(), component.size());
    Truncate(grown);
    return true;
}

void PathText::RemoveLast()
{
    const std::size_t separator = View().rfind('/');
    // "/a" becomes empty, not "/"; the next Append puts the slash back.
    Truncate(separator == std::string_view::npos ? 0 : separator);
}

// The size is not checked, so it must stay below the capacity.
void PathText::Truncate(std::size_t size)
{
    size_ = size;
    storage_[size_] = '\0';
}

}  // namespace veyra::platform
