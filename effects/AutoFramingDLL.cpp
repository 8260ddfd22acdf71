// "AutoFramingDLL.dll": frames the faces that "FaceDetectDLL.dll" found and
// scales that region up to the whole frame.

#include "effects/EffectLog.h"
#include "effects/FaceItems.h"
#include "effects/SerialWork.h"
#include "veyra/Transform.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace {

// How much of a person the frame shows, in face heights added to the faces,
// and the share of that added above them.
struct Framing {
    double faceHeights;
    double shareAbove;
};

// PartOfBody: 0 the face, 1 head and shoulders, 2 (and above) the upper body.
Framing FramingFor(std::uint32_t partOfBody)
{
    switch (partOfBody) {
        case 0:
            return {1.0, 0.5};
        case 1:
            return {2.0, 0.3};
        default:
            return {3.5, 0.2};
    }
}

// Framing never zooms in further than this.
constexpr double kMaxZoom = 4.0;

// The region of the frame to show: the largest face, or with several people
// allowed all of them, framed by PartOfBody in the frame's own aspect ratio and
// kept inside the frame. The whole frame when that is as large.
cv::Rect FramingRegion(const std::vector<cv::Rect>& faces, const cv::Size& frame,
                       const DmftSettings& settings)
{
    const bool everyone = settings.ulAutoFraming_AllowMultiplePeople_Status != 0;
    cv::Rect subject =
        *std::max_element(faces.begin(), faces.end(),
                          [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
    int faceHeight = subject.height;
    if (everyone) {
        for (const cv::Rect& face : faces) {
            subject |= face;
            faceHeight = std::max(faceHeight, face.height);
        }
    }
    const Framing framing = FramingFor(settings.ulAutoFraming_PartOfBody_Status);
    const double aspect = static_cast<double>(frame.width) / frame.height;
    double height = subject.height + framing.faceHeights * faceHeight;
    height = std::max({height, subject.width * 1.2 / aspect, frame.height / kMaxZoom});
    const double width = height * aspect;
    if (height >= frame.height || width >= frame.width) {
        return cv::Rect(cv::Point(0, 0), frame);
    }
    const double centreX = subject.x + subject.width / 2.0;
    const double top = subject.y - (height - subject.height) * framing.shareAbove;
    const double left = std::clamp(centreX - width / 2.0, 0.0, frame.width - width);
    const double clampedTop = std::clamp(top, 0.0, frame.height - height);
    return cv::Rect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(clampedTop)),
                    std::max(1, static_cast<int>(std::lround(width))),
                    std::max(1, static_cast<int>(std::lround(height)))) &
           cv::Rect(cv::Point(0, 0), frame);
}

class AutoFraming final : public LoggingTransform {
public:
    AutoFraming() : LoggingTransform("AutoFramingDLL.dll") {}

    int processFrame(cv::Mat& source, cv::Mat& destination, DmftSettings* settings,
                     FrameRecord* frameRecord, bool* swap) override
    {
        if (swap == nullptr) {
            return -1;
        }
        if (settings == nullptr || frameRecord == nullptr || source.empty() ||
            source.type() != CV_8UC3) {
            *swap = !*swap;
            return -1;
        }
        try {
            const std::vector<cv::Rect> faces =
                face_items::FacesWithin(*frameRecord, source.size());
            if (faces.empty()) {
                *swap = !*swap;  // nobody to frame: the source goes on
                return 0;
            }
            const cv::Rect region = FramingRegion(faces, source.size(), *settings);
            if (region.size() == source.size()) {
                *swap = !*swap;
                return 0;
            }
            RunOnCallingThread([&] {
                cv::resize(source(region), destination, source.size(), 0, 0, cv::INTER_LINEAR);
            });
            return 0;  // the destination goes on
        } catch (const std::exception& error) {
            log_.error({__FILE__, __LINE__, "AutoFraming::processFrame"},
                       std::string("Framing failed: ") + error.what());
        } catch (...) {
        }
        *swap = !*swap;
        return -1;
    }
};

}  // namespace

VEYRA_PLUGIN_EXPORT Transform* getTransform()
{
    static AutoFraming framing;
    return &framing;
}
