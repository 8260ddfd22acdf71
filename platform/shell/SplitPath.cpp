/*
 * Splits a path in two stages: it first cuts views of the caller's text from left to right without
 * writing anything, then copies the parts out once all of them are known to fit. The parts sit in
 * one array in the order drive, folder, name, extension, so checking, clearing and copying are
 * plain loops over it.
 */
#include "platform/shell/SplitPath.h"

#include "platform/shell/PathFunctions.h"

#include <array>
#include <cerrno>
#include <string_view>

namespace {

struct Part {
    WCHAR* buffer;
    std::size_t size;
    std::u16string_view text;
};

// A buffer with size 0 is passed over, as it has no room even for the terminator.
void ClearAll(const std::array<Part, 4>& parts)
{
    for (const Part& part : parts) {
        if (part.buffer != nullptr && part.size > 0) {
            part.buffer[0] = u'\0';
        }
    }
}

}  // namespace

extern "C" errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, std::size_t driveNumberOfElements,
                                 WCHAR* dir, std::size_t dirNumberOfElements, WCHAR* fname,
                                 std::size_t nameNumberOfElements, WCHAR* ext,
                                 std::size_t extNumberOfElements)
{
    std::array<Part, 4> parts{
        Part{drive, driveNumberOfElements, {}}, Part{dir, dirNumberOfElements, {}},
        Part{fname, nameNumberOfElements, {}}, Part{ext, extNumberOfElements, {}}};
    bool buffersValid = true;
    for (const Part& part : parts) {
        buffersValid = buffersValid && ((part.buffer == nullptr) == (part.size == 0));
    }
    const std::u16string_view whole = path == nullptr ? std::u16string_view() : path;
    if (path == nullptr || !buffersValid || whole.size() >= MAX_PATH) {
        ClearAll(parts);
        return EINVAL;
    }

    std::u16string_view rest = whole;
    if (rest.size() >= 2 && rest[1] == u':') {
        parts[0].text = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    // For "C:\a.b\c" the folder is "\a.b\"; taking it off first keeps its dot from being read as
    // the start of an extension.
    const std::size_t lastSeparator = rest.find_last_of(u"\\/");
    if (lastSeparator != std::u16string_view::npos) {
        parts[1].text = rest.substr(0, lastSeparator + 1);
        rest.remove_prefix(lastSeparator + 1);
    }
    // Without a dot, npos makes the whole rest the name; ".cfg" gives an empty name and the
    // extension ".cfg".
    const std::size_t dot = rest.rfind(u'.');
    parts[2].text = rest.substr(0, dot);
    if (dot != std::u16string_view::npos) {
        parts[3].text = rest.substr(dot);
    }

    for (const Part& part : parts) {
        // An equal size fails too, because the terminator needs a unit: "C:" needs a size of 3.
        if (part.buffer != nullptr && part.text.size() >= part.size) {
            ClearAll(parts);
            return ERANGE;
        }
    }
    for (const Part& part : parts) {
        if (part.buffer != nullptr) {
            part.text.copy(part.buffer, part.text.size());
            part.buffer[part.text.size()] = u'\0';
        }
    }
    return 0;
}
