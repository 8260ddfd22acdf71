#pragma once
// Where the frame server puts what leaves the transform: the output frames
// back to back in one file, and a PNG image of the last frame.

#include "tools/frameserver/ClipReader.h"
#include "tools/frameserver/Options.h"

#include <string>

namespace veyra::frameserver {

// The name that makes standard output the output.
inline constexpr char kStandardOutput[] = "-";

class FrameFile {
public:
    FrameFile() = default;
    ~FrameFile();
    FrameFile(const FrameFile&) = delete;
    FrameFile& operator=(const FrameFile&) = delete;

    // Creates or truncates `path`, or takes standard output for "-"; false
    // with the reason in `error`. Standard output then carries the frames
    // alone: whatever else the process prints there goes to standard error.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return descriptor_ >= 0; }

    // Appends one frame; false with the system's reason in `error`.
    bool Write(Bytes frame, std::string& error);
    // False with the reason in `error` when the data could not be kept.
    bool Close(std::string& error);

private:
    std::string shown_;  // the name messages give the output
    int descriptor_ = -1;
};

// Writes `frame`, an output frame in `format`, as a PNG image. A YUY2 frame
// carries no size, so it is taken as `expected` or, when its length says so,
// as `fallback` (the camera's size, which a pass-through frame keeps).
bool WriteSnapshot(const std::string& path, FrameFormat format, Bytes frame, PixelSize expected,
                   PixelSize fallback, std::string& error);

}  // namespace veyra::frameserver
