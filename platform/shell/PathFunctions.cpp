/*
 * Combines, splits and shortens Windows paths purely as text, without asking the file system.
 * PathCombineA first joins its two parts and then resolves the "." and ".." segments, with only
 * the backslash as separator. The two wide functions scan the caller's string directly and also
 * stop at a slash or a colon.
 */
#include "platform/shell/PathFunctions.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsDriveStart(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':';
}

bool IsUncStart(std::string_view path)
{
    return path.size() >= 2 && path.substr(0, 2) == "\\\\";
}

// The root of a path with its closing backslash: "C:\", "\\server\share\", "\",
// or nothing for a relative path.
std::string RootOf(std::string_view path)
{
    // "C:dir" gets the root "C:\" too, so the root may be longer than what the path spells out;
    // Canonical has to allow for that.
    if (IsDriveStart(path)) {
        return std::string(path.substr(0, 2)) + "\\";
    }
    if (IsUncStart(path)) {
        const std::size_t server = path.find('\\', 2);
        const std::size_t share =
            server == std::string_view::npos ? server : path.find('\\', server + 1);
        return std::string(path.substr(0, share)) + "\\";
    }
    if (!path.empty() && path.front() == '\\') {
        return "\\";
    }
    return {};
}

std::string Canonical(std::string_view path)
{
    const std::string root = RootOf(path);
    if (IsUncStart(path) && path.size() < root.size()) {
        return std::string(path);  // "\\server\share" alone
    }
    // The bound matters for "C:" alone, whose root "C:\" is longer than the path; the rest is then
    // empty and the result is "C:\".
    std::string_view rest = path.substr(std::min(path.size(), root.size()));
    if (IsDriveStart(path) && path.size() > 2 && path[2] != '\\') {
        rest = path.substr(2);  // "C:dir": the root's backslash was not written
    }
    // Remembered now because the loop consumes rest, and a closing backslash produces no segment
    // of its own.
    const bool trailing = !rest.empty() && rest.back() == '\\';
    std::vector<std::string_view> segments;
    bool lastWasDots = false;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\\'), rest.size());
        const std::string_view segment = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        lastWasDots = segment == "." || segment == "..";
        if (segment == ".") {
            continue;
        }
        // "C:\a\b\..\c" drops b and gives "C:\a\c". A ".." already kept is not removed by the next
        // one, so the relative "..\..\a" stays as it is.
        if (segment == ".." && (!segments.empty() && segments.back() != "..")) {
            segments.pop_back();
            continue;
        }
        if (segment == ".." && !root.empty()) {
            continue;  // the root's parent is the root
        }
        segments.push_back(segment);
    }
    std::string result = root;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        result += i == 0 ? "" : "\\";
        result += segments[i];
    }
    // "C:\a\" keeps its closing backslash, but "C:\a\b\..\" becomes "C:\a". With no segments left,
    // a root already ends in one.
    if (trailing && !segments.empty() && !lastWasDots) {
        result += '\\';
    }
    return result;
}

std::string Joined(std::string_view dir, std::string_view file)
{
    if (file.empty()) {
        return std::string(dir);
    }
    // A file with its own drive or share replaces dir altogether.
    if (IsDriveStart(file) || IsUncStart(file) || dir.empty()) {
        return std::string(file);
    }
    // A rooted file keeps only the root of dir: "C:\x" and "\y" give "C:\y".
    if (file.front() == '\\') {
        const std::string root = RootOf(dir);
        return root.empty() ? std::string(file) : root + std::string(file.substr(1));
    }
    return std::string(dir) + (dir.back() == '\\' ? "" : "\\") + std::string(file);
}

// Strictly less, which leaves room for the terminator in a buffer of MAX_PATH characters.
bool FitsMaxPath(const std::string& text)
{
    return text.size() < MAX_PATH;
}

}  // namespace

extern "C" LPSTR PathCombineA(LPSTR pszDest, LPCSTR pszDir, LPCSTR pszFile)
{
    if (pszDest == nullptr) {
        return nullptr;
    }
    if (pszDir == nullptr && pszFile == nullptr) {
        pszDest[0] = '\0';
        return nullptr;
    }
    const std::string joined =
        Joined(pszDir == nullptr ? "" : pszDir, pszFile == nullptr ? "" : pszFile);
    const std::string result = FitsMaxPath(joined) ? Canonical(joined) : std::string();
    // The result is measured again because it can outgrow the joined text: "C:dir" becomes
    // "C:\dir", one character longer.
    if (!FitsMaxPath(joined) || !FitsMaxPath(result)) {
        pszDest[0] = '\0';
        return nullptr;
    }
    // The result is a separate string, so pszDest may be the same buffer as pszDir or pszFile.
    std::memcpy(pszDest, result.c_str(), result.size() + 1);
    return pszDest;
}

extern "C" LPWSTR PathFindFileNameW(LPCWSTR pszPath)
{
    if (pszPath == nullptr) {
        return nullptr;
    }
    const WCHAR* name = pszPath;
    for (const WCHAR* c = pszPath; *c != u'\0'; ++c) {
        const bool separator = *c == u'\\' || *c == u'/' || *c == u':';
        // A separator counts only when a name follows it. So "C:\dir\" gives "dir\", and "C:\"
        // gives the whole path. The returned pointer points into pszPath.
        if (separator && c[1] != u'\0' && c[1] != u'\\' && c[1] != u'/') {
            name = c + 1;
        }
    }
    return const_cast<LPWSTR>(name);
}

extern "C" HRESULT PathCchRemoveExtension(LPWSTR pszPath, std::size_t cchPath)
{
    if (pszPath == nullptr || cchPath == 0 || cchPath > PATHCCH_MAX_CCH) {
        return E_INVALIDARG;
    }
    std::size_t length = 0;
    while (length < cchPath && pszPath[length] != u'\0') {
        ++length;
    }
    // No terminator was found within cchPath units, so the string is refused unchanged.
    if (length == cchPath) {
        return E_INVALIDARG;
    }
    // Searching from the end removes only the last extension: "a.tar.gz" becomes "a.tar". Stopping
    // at a separator keeps the dot of a folder, so "x.d\file" is left alone and gives S_FALSE.
    for (std::size_t i = length; i > 0; --i) {
        const WCHAR c = pszPath[i - 1];
        if (c == u'\\' || c == u'/' || c == u':') {
            break;
        }
        if (c == u'.') {
            pszPath[i - 1] = u'\0';
            return S_OK;
        }
    }
    return S_FALSE;
}
