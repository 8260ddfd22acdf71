/*
 * Answers what a camera model can deliver by searching its preset list of device-stream types, and
 * adds one size the list lacks: 1920x1080 made over a 1280x720 stream. CameraOffers accepts a
 * request on either ground, and CameraStreamSize then tells which size the camera itself has to
 * stream. Both rest on the same upscaling test, so they agree on when the smaller stream is used.
 */
#include "tools/frameserver/CameraModels.h"

#include "platform/mf/Guids.h"
#include "tools/devicestream/CameraPresets.h"

#include <algorithm>

namespace veyra::frameserver {

std::vector<devicestream::VideoFormat> CameraFormats(CameraModel camera)
{
    return camera == CameraModel::Webcam720p ? devicestream::Webcam720p()
                                             : devicestream::Webcam1080p();
}

GUID SubtypeOf(FrameFormat format)
{
    return format == FrameFormat::Mjpg ? MFVideoFormat_MJPG : MFVideoFormat_YUY2;
}

FrameRate RateOf(const devicestream::VideoFormat& format)
{
    return {format.frameRateNumerator, format.frameRateDenominator};
}

namespace {

bool Streams(CameraModel camera, FrameFormat format, PixelSize size, FrameRate rate)
{
    for (const auto& offered : CameraFormats(camera)) {
        if (offered.subtype == SubtypeOf(format) && int(offered.width) == size.width &&
            int(offered.height) == size.height && SameRate(RateOf(offered), rate)) {
            return true;
        }
    }
    return false;
}

bool IsUpscaledOutput(CameraModel camera, FrameFormat format, PixelSize size, FrameRate rate)
{
    return size == PixelSize{1920, 1080} && UpscaledOutputPossible(camera, format, rate);
}

}  // namespace

bool CameraOffers(CameraModel camera, FrameFormat format, std::uint32_t width, std::uint32_t height,
                  FrameRate rate)
{
    const PixelSize size{static_cast<int>(width), static_cast<int>(height)};
    return Streams(camera, format, size, rate) || IsUpscaledOutput(camera, format, size, rate);
}

PixelSize CameraStreamSize(CameraModel camera, FrameFormat format, PixelSize output, FrameRate rate)
{
    return IsUpscaledOutput(camera, format, output, rate) ? PixelSize{1280, 720} : output;
}

bool UpscaledOutputPossible(CameraModel camera, FrameFormat format, FrameRate rate)
{
    bool has720p = false;
    // The width is gathered over all rates of the format, while has720p needs the asked rate. One
    // 1920-wide type at some other rate therefore gives 1920 here and rules the upscaled output
    // out.
    std::uint32_t widest = 0;
    for (const auto& offered : CameraFormats(camera)) {
        if (offered.subtype != SubtypeOf(format)) {
            continue;
        }
        widest = std::max(widest, offered.width);
        has720p = has720p || (offered.width == 1280 && offered.height == 720 &&
                              SameRate(RateOf(offered), rate));
    }
    return has720p && widest == 1280;
}

}  // namespace veyra::frameserver
