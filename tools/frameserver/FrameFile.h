#pragma once
// Where the frame server puts what leaves the transform: the output frames
// back to back in one file, and a PNG image of the last frame. A file that is
// there already is replaced only when the run succeeds.

#include "tools/frameserver/ClipReader.h"
#include "tools/frameserver/Options.h"
#include "tools/frameserver/ReplacingFile.h"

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

    // Readies `path` before anything streams, without touching what it names:
    // a regular file is written beside it and replaces it at the end, a device
    // or a pipe is written as it is, "-" is standard output. False with the
    // file and the system's reason in `error`. Standard output then carries
    // the frames alone: whatever else the process prints there goes to
    // standard error.
    bool Prepare(const std::string& path, std::string& error);
    // Opens a device or a pipe, once the transform is ready to stream.
    bool Start(std::string& error);
    bool IsOpen() const { return descriptor_ >= 0 || file_.IsOpen(); }

    // Appends one frame; false with the system's reason in `error`.
    bool Write(Bytes frame, std::string& error);
    // Keeps what was written, the file taking the path's place; false with
    // the reason in `error`.
    bool Finish(std::string& error);
    // Drops what was written; true when a file at the path stays as it was.
    bool Discard();

    const std::string& Name() const { return shown_; }

private:
    std::string shown_;  // the name messages give the output
    std::string device_;
    ReplacingFile file_;
    int descriptor_ = -1;
};

// The PNG image of the last frame, which replaces a file at its path only once
// it is written whole.
class SnapshotFile {
public:
    bool Prepare(const std::string& path, std::string& error) { return file_.Open(path, error); }

    // Writes `frame`, an output frame in `format`. A YUY2 frame carries no
    // size, so it is taken as `expected` or, when its length says so, as
    // `fallback` (the camera's size, which a pass-through frame keeps).
    bool Write(FrameFormat format, Bytes frame, PixelSize expected, PixelSize fallback,
               std::string& error);
    bool Discard() { return file_.Discard(); }

private:
    ReplacingFile file_;
};

}  // namespace veyra::frameserver
