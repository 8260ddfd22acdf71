// "AutoScene.dll": scene enhancement in the frame itself. BacklightWDR lifts
// the shadows of a backlit scene; LowlightImprovement brightens a dark frame.

#include "effects/EffectLog.h"
#include "veyra/Transform.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace {

// Frames darker than this on average count as low light, and are brightened
// towards kLowlightTarget by at most kMaxGain.
constexpr double kLowlightMean = 80.0;
constexpr double kLowlightTarget = 110.0;
constexpr double kMaxGain = 2.5;

// x + x(1 - x)^2 on 0..1: lifts the shadows most, keeps black black and white
// white, and rises throughout.
double LiftShadows(double x)
{
    return x + x * (1.0 - x) * (1.0 - x);
}

double Brightness(const cv::Mat& frame)
{
    const cv::Scalar mean = cv::mean(frame);
    return 0.114 * mean[0] + 0.587 * mean[1] + 0.299 * mean[2];
}

class AutoScene final : public LoggingTransform {
public:
    AutoScene() : LoggingTransform("AutoScene.dll") {}

    int processFrame(cv::Mat& source, cv::Mat&, DmftSettings* settings, FrameRecord*,
                     bool* swap) override
    {
        if (swap == nullptr) {
            return -1;
        }
        *swap = !*swap;  // worked in the source, which goes on
        if (settings == nullptr || source.empty() || source.type() != CV_8UC3) {
            return -1;
        }
        const bool backlight = settings->ulAutoScene_BacklightWDR_Status != 0;
        const bool lowlight = settings->ulAutoScene_LowlightImprovement_Status != 0;
        if (!backlight && !lowlight) {
            return 0;
        }
        try {
            double gain = 1.0;
            if (lowlight) {
                const double brightness = Brightness(source);
                if (brightness < kLowlightMean) {
                    gain = std::min(kMaxGain, kLowlightTarget / std::max(brightness, 1.0));
                }
            }
            if (!backlight && gain == 1.0) {
                return 0;
            }
            // One table for both, applied in one pass: the frame changes whole or not at all.
            cv::Mat table(1, 256, CV_8U);
            for (int value = 0; value < 256; ++value) {
                double level = value / 255.0;
                if (backlight) {
                    level = LiftShadows(level);
                }
                table.at<unsigned char>(value) =
                    cv::saturate_cast<unsigned char>(level * gain * 255.0);
            }
            cv::LUT(source, table, source);
            return 0;
        } catch (const std::exception& error) {
            log_.error({__FILE__, __LINE__, "AutoScene::processFrame"},
                       std::string("Scene enhancement failed: ") + error.what());
        } catch (...) {
        }
        return -1;
    }
};

}  // namespace

VEYRA_PLUGIN_EXPORT Transform* getTransform()
{
    static AutoScene scene;
    return &scene;
}
