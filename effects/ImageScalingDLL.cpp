// "ImageScalingDLL.dll": while the output is the upscaled 1920x1080 type, scales
// the frame up to it.

#include "effects/EffectLog.h"
#include "effects/SerialWork.h"
#include "veyra/Transform.h"

#include <opencv2/imgproc.hpp>

#include <exception>
#include <string>

namespace {

const cv::Size kFullHd(1920, 1080);

class ImageScaling final : public LoggingTransform {
public:
    ImageScaling() : LoggingTransform("ImageScalingDLL.dll") {}

    int processFrame(cv::Mat& source, cv::Mat& destination, DmftSettings*, FrameRecord* frameRecord,
                     bool* swap) override
    {
        if (swap == nullptr) {
            return -1;
        }
        if (frameRecord == nullptr || source.empty() || source.type() != CV_8UC3) {
            *swap = !*swap;
            return -1;
        }
        if (!frameRecord->upscale || source.size() == kFullHd) {
            *swap = !*swap;  // nothing to scale: the source goes on
            return 0;
        }
        try {
            // Bilinear: a fifth of the cost of cubic, and the camera's own
            // detail is all there is to enlarge either way.
            RunOnCallingThread(
                [&] { cv::resize(source, destination, kFullHd, 0, 0, cv::INTER_LINEAR); });
            return 0;  // the destination goes on
        } catch (const std::exception& error) {
            log_.error({__FILE__, __LINE__, "ImageScaling::processFrame"},
                       std::string("Scaling failed: ") + error.what());
        } catch (...) {
        }
        *swap = !*swap;
        return -1;
    }
};

}  // namespace

VEYRA_PLUGIN_EXPORT Transform* getTransform()
{
    static ImageScaling scaling;
    return &scaling;
}
