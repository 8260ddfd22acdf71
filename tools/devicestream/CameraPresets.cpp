/*
 * Builds each preset by crossing two subtypes, the listed sizes and two frame rates; the nesting
 * of the loops sets the order.
 */
#include "tools/devicestream/CameraPresets.h"

#include "platform/mf/Guids.h"

#include <initializer_list>

namespace veyra::devicestream {

namespace {

struct FrameSize {
    UINT32 width;
    UINT32 height;
};

std::vector<VideoFormat> Formats(std::initializer_list<FrameSize> sizes)
{
    std::vector<VideoFormat> formats;
    // Two sizes give 2 * 2 * 2 = 8 types, beginning with YUY2 640x480 at 30 and then 15 frames per
    // second; three sizes give 12.
    for (const GUID& subtype : {MFVideoFormat_YUY2, MFVideoFormat_MJPG}) {
        for (const FrameSize& size : sizes) {
            for (const UINT32 fps : {30u, 15u}) {
                formats.push_back(
                    {subtype, size.width, size.height, fps, 1, subtype == MFVideoFormat_YUY2});
            }
        }
    }
    return formats;
}

}  // namespace

std::vector<VideoFormat> Webcam720p()
{
    return Formats({{640, 480}, {1280, 720}});
}

std::vector<VideoFormat> Webcam1080p()
{
    return Formats({{640, 480}, {1280, 720}, {1920, 1080}});
}

}  // namespace veyra::devicestream
