#pragma once
// The C runtime's text mode over a binary host stream.

#include <cstdio>

namespace veyra::platform {

enum class TextDirection { Read, Write };

// A stream that reads CR LF from (or writes LF as CR LF to) binary, which it
// owns and closes. Null when the stream cannot be made; binary stays open then.
std::FILE* OpenTextModeStream(std::FILE* binary, TextDirection direction);

}  // namespace veyra::platform
