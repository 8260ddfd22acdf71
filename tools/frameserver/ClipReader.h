#pragma once
// Clip files the camera can play instead of its built-in scene: an MJPEG file
// of JPEG frames back to back, or raw YUY2 frames back to back.

#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/Options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veyra::frameserver {

using Bytes = std::span<const std::uint8_t>;

struct JpegFrames {
    std::vector<Bytes> frames;  // each from its start-of-image to its end-of-image marker
    std::string error;          // empty when the whole input split into frames
};

// Splits concatenated JPEG frames by walking their markers, so that bytes that
// look like markers inside a segment (an embedded thumbnail, say) or inside
// the compressed data do not end a frame early.
JpegFrames SplitJpegFrames(Bytes bytes);

class Clip {
public:
    // Maps `path` and finds its frames, which must all be `size` in `format`;
    // none, with the reason in `error`, for a file that cannot be played.
    static std::optional<Clip> Open(const std::string& path, FrameFormat format, PixelSize size,
                                    std::string& error);

    std::size_t FrameCount() const { return frames_.size(); }
    // The frames play in a loop, so any index has a frame.
    Bytes Frame(std::uint64_t index) const { return frames_[index % frames_.size()]; }

private:
    struct Mapping;
    explicit Clip(std::shared_ptr<const Mapping> mapping) : mapping_(std::move(mapping)) {}

    std::shared_ptr<const Mapping> mapping_;
    std::vector<Bytes> frames_;
};

}  // namespace veyra::frameserver
