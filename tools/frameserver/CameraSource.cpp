/*
 * Makes each camera frame on demand: a clip frame is a view into the clip's mapped file, while a
 * scene frame is drawn as BGR, then packed or compressed into a buffer the next call reuses.
 */
#include "tools/frameserver/CameraSource.h"

#include "tools/frameserver/TestScene.h"

namespace veyra::frameserver {

CameraSource::CameraSource(FrameFormat format, PixelSize size, std::optional<Clip> clip)
    : format_(format), size_(size), clip_(std::move(clip))
{
}

Bytes CameraSource::Produce(std::uint64_t index)
{
    if (clip_) {
        return clip_->Frame(index);
    }
    DrawScene(static_cast<std::uint32_t>(index % kScenePeriod), size_.width, size_.height, scene_);
    if (format_ == FrameFormat::Yuy2) {
        PackYuy2(scene_, encoded_);
    } else if (!encoder_.Encode(scene_, encoded_)) {
        return {};
    }
    return encoded_;
}

}  // namespace veyra::frameserver
