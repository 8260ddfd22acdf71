/*
 * Wraps a binary stdio stream in a second one made with fopencookie, whose callbacks translate
 * line ends as the bytes pass. The TextStream cookie links the two: OpenTextModeStream makes it,
 * ReadText or WriteText works through it, and CloseText frees it. No seek callback is set, so the
 * outer stream cannot seek.
 */
#include "platform/prefix/TextModeStream.h"

#include <sys/types.h>

namespace veyra::platform {
namespace {

struct TextStream {
    std::FILE* binary;
    int held = EOF;  // a byte read after a lone CR, not yet delivered
};

ssize_t ReadText(void* cookie, char* buffer, size_t size)
{
    auto* stream = static_cast<TextStream*>(cookie);
    size_t produced = 0;
    while (produced < size) {
        int c = stream->held != EOF ? stream->held : std::getc(stream->binary);
        stream->held = EOF;
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            // Only the byte after a CR tells whether the CR ends a line. One that is not LF waits
            // in held and passes this check itself on the next turn, so CR CR LF is read as CR,
            // LF.
            const int next = std::getc(stream->binary);
            if (next == '\n') {
                c = '\n';
            } else {
                stream->held = next;
            }
        }
        buffer[produced++] = static_cast<char>(c);
    }
    if (produced == 0 && std::ferror(stream->binary)) {
        return -1;
    }
    return static_cast<ssize_t>(produced);
}

ssize_t WriteText(void* cookie, const char* buffer, size_t size)
{
    auto* stream = static_cast<TextStream*>(cookie);
    for (size_t i = 0; i < size; ++i) {
        // The result counts the caller's bytes, not the host's: "a\nb" puts out 4 bytes and
        // returns 3.
        if ((buffer[i] == '\n' && std::putc('\r', stream->binary) == EOF) ||
            std::putc(buffer[i], stream->binary) == EOF) {
            return i > 0 ? static_cast<ssize_t>(i) : -1;
        }
    }
    return static_cast<ssize_t>(size);
}

int CloseText(void* cookie)
{
    auto* stream = static_cast<TextStream*>(cookie);
    // fclose flushes what is still buffered, so a late write error first shows here.
    const int result = std::fclose(stream->binary);
    delete stream;
    return result == 0 ? 0 : -1;
}

}  // namespace

std::FILE* OpenTextModeStream(std::FILE* binary, TextDirection direction)
{
    auto* stream = new TextStream{binary};
    cookie_io_functions_t functions{};
    functions.close = CloseText;
    if (direction == TextDirection::Read) {
        functions.read = ReadText;
    } else {
        functions.write = WriteText;
    }
    std::FILE* text = fopencookie(stream, direction == TextDirection::Read ? "r" : "w", functions);
    if (text == nullptr) {
        delete stream;
    }
    return text;
}

}  // namespace veyra::platform
