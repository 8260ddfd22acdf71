// "FaceDetectDLL.dll": finds the faces of each frame and leaves them in the
// frame record for the plug-ins after it. The image itself is left as it is.

#include "effects/EffectLog.h"
#include "effects/FaceItems.h"
#include "veyra/Transform.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* kCascade =
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
// Faces are sought in a copy at most this wide: a face a quarter of a 720p
// frame high is still found, at a third of the cost of a full-size search.
constexpr int kSearchWidth = 480;

// VEYRA_FACE_CASCADE names another cascade file, so that a test can take it away.
std::string CascadePath()
{
    const char* chosen = std::getenv("VEYRA_FACE_CASCADE");
    return chosen != nullptr ? chosen : kCascade;
}

class FaceDetector final : public LoggingTransform {
public:
    FaceDetector() : LoggingTransform("FaceDetectDLL.dll") {}

    int processFrame(cv::Mat& source, cv::Mat&, DmftSettings*, FrameRecord* frameRecord,
                     bool* swap) override
    {
        if (swap == nullptr) {
            return -1;
        }
        *swap = !*swap;  // the source goes on, as it came
        if (frameRecord == nullptr) {
            return -1;
        }
        // Faces of an earlier frame must not outlive a frame that found none.
        frameRecord->pluginItemsA.clear();
        if (source.empty() || source.type() != CV_8UC3) {
            return -1;
        }
        try {
            for (const cv::Rect& face : findFaces(source)) {
                frameRecord->pluginItemsA.push_back(face_items::ToItem(face));
            }
            return 0;
        } catch (const std::exception& error) {
            frameRecord->pluginItemsA.clear();
            log_.error({__FILE__, __LINE__, "FaceDetector::processFrame"},
                       std::string("Face search failed: ") + error.what());
            return -1;
        } catch (...) {
            frameRecord->pluginItemsA.clear();
            return -1;
        }
    }

private:
    std::vector<cv::Rect> findFaces(const cv::Mat& frame)
    {
        cv::Mat grey;
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
        double scale = 1.0;
        if (grey.cols > kSearchWidth) {
            scale = static_cast<double>(grey.cols) / kSearchWidth;
            const int height = std::max(1, static_cast<int>(std::lround(grey.rows / scale)));
            cv::resize(grey, grey, cv::Size(kSearchWidth, height), 0, 0, cv::INTER_AREA);
        }
        cv::equalizeHist(grey, grey);

        std::vector<cv::Rect> found;
        {
            // One classifier serves every pipeline of the process, one search at a time.
            const std::lock_guard lock(mutex_);
            if (!loadCascade()) {
                return {};
            }
            cascade_.detectMultiScale(grey, found, 1.1, 4, 0, cv::Size(24, 24));
        }
        for (cv::Rect& face : found) {
            face = cv::Rect(static_cast<int>(std::lround(face.x * scale)),
                            static_cast<int>(std::lround(face.y * scale)),
                            static_cast<int>(std::lround(face.width * scale)),
                            static_cast<int>(std::lround(face.height * scale)));
        }
        return found;
    }

    // Tried once: a missing file stays missing for the life of the library.
    bool loadCascade()
    {
        if (!cascadeTried_) {
            cascadeTried_ = true;
            const std::string path = CascadePath();
            if (!cascade_.load(path)) {
                log_.error({__FILE__, __LINE__, "FaceDetector::loadCascade"},
                           "Face cascade not loaded, faces are not sought, path:" + path);
            }
        }
        return !cascade_.empty();
    }

    std::mutex mutex_;
    bool cascadeTried_ = false;
    cv::CascadeClassifier cascade_;
};

}  // namespace

VEYRA_PLUGIN_EXPORT Transform* getTransform()
{
    static FaceDetector detector;
    return &detector;
}
