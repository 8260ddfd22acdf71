/*
 * Fetches a file's version block and answers queries into it. The first two functions each read
 * the file anew through VersionResource, one for the size and one for the bytes. VerQueryValueW
 * then works on the caller's copy alone: it walks the path name by name down a tree of nodes,
 * which Block decodes as it goes, and returns a pointer into that copy. The caller's block must
 * therefore outlive the pointers taken from it.
 */
#include "platform/resources/VersionInfo.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

using veyra::resources::ResourceId;

namespace {

constexpr std::uint32_t kVersionResource = 1;
constexpr std::size_t kNodeHeader = 6;
constexpr WORD kTextValue = 1;

// Rounds up to a multiple of 4: 30 becomes 32, and 32 stays. Offsets count from the start of the
// block, so the padding does not depend on where the caller's buffer lies.
std::size_t Aligned(std::size_t offset)
{
    return (offset + 3) & ~std::size_t{3};
}

// Folds A to Z only; other letters must match exactly.
char16_t Folded(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

// One node of a version block: length, value length, type, key, value, children.
struct Node {
    // Offsets from the start of the block. `end` lies just past the node, without the padding
    // before its next sibling.
    std::size_t end = 0;
    std::u16string key;
    std::size_t value = 0;
    std::size_t valueBytes = 0;
    // The length as recorded, in characters for text and in bytes otherwise; valueBytes is in
    // bytes for both.
    UINT valueLength = 0;
    std::size_t children = 0;
};

class Block {
public:
    explicit Block(const BYTE* bytes) : bytes_(bytes) {}

    // Copied bytewise, since the caller's buffer need not be aligned for a WORD.
    WORD Word(std::size_t offset) const
    {
        WORD value = 0;
        std::memcpy(&value, bytes_ + offset, sizeof value);
        return value;
    }

    // The node at `offset`, which must end by `limit`.
    std::optional<Node> NodeAt(std::size_t offset, std::size_t limit) const
    {
        if (offset > limit || limit - offset < kNodeHeader) {
            return std::nullopt;
        }
        Node node;
        const WORD length = Word(offset);
        // The length covers the header too, so anything shorter than 6 is damaged. This minimum
        // also makes sure that Child moves forward with each node.
        if (length < kNodeHeader || length > limit - offset) {
            return std::nullopt;
        }
        node.end = offset + length;
        const WORD valueLength = Word(offset + 2);
        const WORD type = Word(offset + 4);
        std::size_t at = offset + kNodeHeader;
        for (;;) {
            // The key has to be terminated inside the node.
            if (node.end - at < 2) {
                return std::nullopt;
            }
            const char16_t unit = static_cast<char16_t>(Word(at));
            at += 2;
            if (unit == u'\0') {
                break;
            }
            node.key.push_back(unit);
        }
        // A node may end without its padding, so the aligned offset is held to the node's end. For
        // a node at 0 with the key "FileVersion", the header takes 6 bytes and the key 24 with its
        // terminator, which makes 30, so the value starts at 32. A text value of 4 characters
        // fills 8 bytes, and the children would start at 40.
        node.value = std::min(Aligned(at), node.end);
        node.valueLength = valueLength;
        node.valueBytes = type == kTextValue ? std::size_t{valueLength} * 2 : valueLength;
        if (node.valueBytes > node.end - node.value) {
            return std::nullopt;
        }
        node.children = std::min(Aligned(node.value + node.valueBytes), node.end);
        return node;
    }

    // The first child of that name wins. A damaged child ends the search, even if a match might
    // follow, because its length is what leads to the next one.
    std::optional<Node> Child(const Node& parent, std::u16string_view name) const
    {
        std::size_t at = parent.children;
        while (at < parent.end) {
            const std::optional<Node> child = NodeAt(at, parent.end);
            if (!child) {
                return std::nullopt;
            }
            if (SameName(child->key, name)) {
                return child;
            }
            at = Aligned(child->end);
        }
        return std::nullopt;
    }

    const BYTE* At(std::size_t offset) const { return bytes_ + offset; }

private:
    const BYTE* bytes_;
};

veyra::resources::FileResource VersionResource(LPCWSTR fileName)
{
    if (fileName == nullptr) {
        veyra::resources::FileResource missing;
        missing.error = ERROR_INVALID_PARAMETER;
        return missing;
    }
    return veyra::resources::ReadFileResource(fileName,
                                              ResourceId::FromArgument(RT_VERSION).value(),
                                              ResourceId::Integer(kVersionResource));
}

}  // namespace

extern "C" DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, DWORD* lpdwHandle)
{
    // Done before the file is read, so that it holds on failure too.
    if (lpdwHandle != nullptr) {
        *lpdwHandle = 0;
    }
    const veyra::resources::FileResource version = VersionResource(lptstrFilename);
    if (version.error != ERROR_SUCCESS) {
        SetLastError(version.error);
        return 0;
    }
    return static_cast<DWORD>(version.data.size());
}

extern "C" BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData)
{
    if (lpData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const veyra::resources::FileResource version = VersionResource(lptstrFilename);
    if (version.error != ERROR_SUCCESS) {
        SetLastError(version.error);
        return FALSE;
    }
    const std::size_t copied = std::min<std::size_t>(dwLen, version.data.size());
    std::memcpy(lpData, version.data.data(), copied);
    // A cut block says so in its own length, so that queries stay inside the buffer.
    if (copied < version.data.size() && copied >= sizeof(WORD)) {
        const WORD length = static_cast<WORD>(copied);
        std::memcpy(lpData, &length, sizeof length);
    }
    return TRUE;
}

extern "C" BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen)
{
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
        return FALSE;
    }
    const Block block(static_cast<const BYTE*>(pBlock));
    // The size of the caller's buffer is not known here, so the root's own length serves as the
    // limit for everything below it.
    std::optional<Node> node = block.NodeAt(0, block.Word(0));
    std::u16string_view rest(lpSubBlock);
    while (node && !rest.empty()) {
        const std::size_t separator = rest.find(u'\\');
        const std::u16string_view name = rest.substr(0, separator);
        rest = separator == std::u16string_view::npos ? std::u16string_view()
                                                      : rest.substr(separator + 1);
        // Empty names are skipped, so a leading separator does no harm and "\" stays at the root.
        // "\VarFileInfo\Translation" gives an empty name, then two steps down.
        if (!name.empty()) {
            node = block.Child(*node, name);
        }
    }
    // A node that only holds children, with no value of its own, counts as not found.
    if (!node || node->valueBytes == 0) {
        return FALSE;
    }
    *lplpBuffer = const_cast<BYTE*>(block.At(node->value));
    if (puLen != nullptr) {
        *puLen = node->valueLength;
    }
    return TRUE;
}
