#pragma once
// Where the frame server puts what leaves the transform: the output frames
// back to back in one file, and a PNG image of the last frame.

#include "tools/frameserver/ClipReader.h"
#include "tools/frameserver/Options.h"

#include <fstream>
#include <string>

namespace veyra::frameserver {

class FrameFile {
public:
    // Creates or truncates `path`; false with the reason in `error`.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return out_.is_open(); }

    // Appends one frame; false when the file cannot take it.
    bool Write(Bytes frame);
    // Flushes and closes; false when data could not be written.
    bool Close();

private:
    std::ofstream out_;
};

// Writes `frame`, an output frame in `format`, as a PNG image. A YUY2 frame
// carries no size, so it is taken as `expected` or, when its length says so,
// as `fallback` (the camera's size, which a pass-through frame keeps).
bool WriteSnapshot(const std::string& path, FrameFormat format, Bytes frame, PixelSize expected,
                   PixelSize fallback, std::string& error);

}  // namespace veyra::frameserver
