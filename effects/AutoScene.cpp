// "AutoScene.dll": scene enhancement in the frame itself. BacklightWDR lifts
// the shadows of a backlit scene; LowlightImprovement brightens a dark frame.

#include "effects/EffectLog.h"
#include "veyra/Transform.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// The frame's mean brightness, from every fourth pixel of every fourth row:
// a low-light frame is dark all over, so a sparse sample tells it as well as
// every pixel would, and the frame is then read whole only once, by the table.
constexpr int kSampleStep = 4;

double Brightness(const cv::Mat& frame)
{
    std::uint64_t sums[3] = {};
    std::uint64_t samples = 0;
    for (int row = 0; row < frame.rows; row += kSampleStep) {
        const cv::Vec3b* pixels = frame.ptr<cv::Vec3b>(row);
        for (int column = 0; column < frame.cols; column += kSampleStep) {
            for (int channel = 0; channel < 3; ++channel) {
                sums[channel] += pixels[column][channel];
            }
            ++samples;
        }
    }
    const double count = static_cast<double>(samples);
    return (0.114 * sums[0] + 0.587 * sums[1] + 0.299 * sums[2]) / count;
}

using ToneTable = std::array<std::uint8_t, 256>;

// A tone table applied two bytes at a time: one look-up in a table of every
// pair of bytes (128 KiB, which the processor's second-level cache holds)
// costs about half as much as two look-ups in the 256-byte table.
class PairTable {
public:
    explicit PairTable(const ToneTable& tones) : tones_(tones), pairs_(65536)
    {
        for (std::size_t pair = 0; pair < pairs_.size(); ++pair) {
            pairs_[pair] = static_cast<std::uint16_t>(tones[pair & 0xff] | tones[pair >> 8] << 8);
        }
    }

    const ToneTable& Tones() const { return tones_; }

    void Apply(cv::Mat& image) const
    {
        const std::size_t rowBytes = image.cols * image.elemSize();
        const int rows = image.isContinuous() ? 1 : image.rows;
        const std::size_t bytes = image.isContinuous() ? rowBytes * image.rows : rowBytes;
        for (int row = 0; row < rows; ++row) {
            ApplyToRun(image.ptr(row), bytes);
        }
    }

private:
    void ApplyToRun(std::uint8_t* bytes, std::size_t count) const
    {
        std::size_t at = 0;
        for (; at + 8 <= count; at += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, bytes + at, 8);
            const std::uint64_t mapped = std::uint64_t{pairs_[eight & 0xffff]} |
                                         std::uint64_t{pairs_[(eight >> 16) & 0xffff]} << 16 |
                                         std::uint64_t{pairs_[(eight >> 32) & 0xffff]} << 32 |
                                         std::uint64_t{pairs_[eight >> 48]} << 48;
            std::memcpy(bytes + at, &mapped, 8);
        }
        for (; at < count; ++at) {
            bytes[at] = tones_[bytes[at]];
        }
    }

    ToneTable tones_;
    std::vector<std::uint16_t> pairs_;
};

ToneTable Tones(bool backlight, double gain)
{
    ToneTable tones{};
    for (int value = 0; value < 256; ++value) {
        double level = value / 255.0;
        if (backlight) {
            level = LiftShadows(level);
        }
        tones[value] = cv::saturate_cast<std::uint8_t>(level * gain * 255.0);
    }
    return tones;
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
            // One table for both, applied in one pass that cannot fail
            // midway: the frame changes whole or not at all.
            pairTable(Tones(backlight, gain))->Apply(source);
            return 0;
        } catch (const std::exception& error) {
            log_.error({__FILE__, __LINE__, "AutoScene::processFrame"},
                       std::string("Scene enhancement failed: ") + error.what());
        } catch (...) {
        }
        return -1;
    }

private:
    // The pair table of these tones: the last one made while the tones stay
    // the same (a steady scene), else a new one. One object serves every
    // pipeline of the process, so a table in use is never changed.
    std::shared_ptr<const PairTable> pairTable(const ToneTable& tones)
    {
        const std::lock_guard lock(mutex_);
        if (pairTable_ == nullptr || pairTable_->Tones() != tones) {
            pairTable_ = std::make_shared<const PairTable>(tones);
        }
        return pairTable_;
    }

    std::mutex mutex_;
    std::shared_ptr<const PairTable> pairTable_;
};

}  // namespace

VEYRA_PLUGIN_EXPORT Transform* getTransform()
{
    static AutoScene scene;
    return &scene;
}
