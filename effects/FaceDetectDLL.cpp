// "FaceDetectDLL.dll": finds the faces of each frame and leaves them in the
// frame record for the plug-ins after it. The image itself is left as it is.

#include "effects/EffectLog.h"
#include "effects/FaceItems.h"
#include "effects/SerialWork.h"
#include "veyra/Transform.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The LBP frontal-face cascade finds the faces the Haar one finds here at
// about a third of its cost.
constexpr const char* kCascade = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml";
// Faces are sought in a grey copy at most this wide, at a small share of the
// cost of a full-size search. A 16:9 frame is 180 rows high there, so the
// smallest face sought (kMinFace) is a fifth of the frame's height.
constexpr int kSearchWidth = 320;
constexpr int kMinFace = 36;
// Steps of 1.15 between the face sizes tried find the face at every size and
// place of the camera's test scene; with 1.2 some fall between two steps.
constexpr double kScaleStep = 1.15;
constexpr int kMinNeighbours = 3;
// A full search costs about as much as decoding the frame. It runs on every
// kSweepInterval-th frame (a new face is found within half a second at 30 fps)
// and whenever a face of the frame before is not found again; in between, each
// face is sought only around where it was (kFollowMargin of its size on each
// side) at sizes near its own (kFollowSizeRange), at a tenth of the cost.
constexpr std::uint64_t kSweepInterval = 15;
constexpr double kFollowMargin = 0.5;
constexpr double kFollowSizeRange = 1.3;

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
        // The record holds the faces of the frame before, which this one
        // replaces: they must not outlive a frame that found none.
        std::vector<cv::Rect> previous = face_items::FacesWithin(*frameRecord, source.size());
        frameRecord->pluginItemsA.clear();
        if (source.empty() || source.type() != CV_8UC3) {
            return -1;
        }
        if (frameRecord->frameCount % kSweepInterval == 0) {
            previous.clear();
        }
        try {
            for (const cv::Rect& face : findFaces(source, previous)) {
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
    // The faces of `frame`: those of `previous` followed where they were, or,
    // when there are none or one of them is lost, from a search of the whole frame.
    std::vector<cv::Rect> findFaces(const cv::Mat& frame, const std::vector<cv::Rect>& previous)
    {
        std::vector<cv::Rect> found;
        double scale = 1.0;
        RunOnCallingThread([&] {
            cv::Mat grey = SearchImage(frame);
            scale = static_cast<double>(frame.cols) / grey.cols;
            cv::equalizeHist(grey, grey);
            // One classifier serves every pipeline of the process, one search at a time.
            const std::lock_guard lock(mutex_);
            if (!loadCascade()) {
                return;
            }
            if (previous.empty() || !followFaces(grey, Scaled(previous, 1.0 / scale), found)) {
                found.clear();
                cascade_.detectMultiScale(grey, found, kScaleStep, kMinNeighbours, 0,
                                          cv::Size(kMinFace, kMinFace));
            }
        });
        return Scaled(found, scale);
    }

    // Seeks each face near where it was in the search image; false as soon
    // as one is not found there.
    bool followFaces(const cv::Mat& grey, const std::vector<cv::Rect>& faces,
                     std::vector<cv::Rect>& found)
    {
        const cv::Rect image(0, 0, grey.cols, grey.rows);
        for (const cv::Rect& face : faces) {
            const int margin = static_cast<int>(std::lround(face.width * kFollowMargin));
            const cv::Rect around = cv::Rect(face.x - margin, face.y - margin,
                                             face.width + 2 * margin, face.height + 2 * margin) &
                                    image;
            const int smallest =
                std::max(kMinFace, static_cast<int>(std::floor(face.width / kFollowSizeRange)));
            const int largest =
                std::max(smallest, static_cast<int>(std::ceil(face.width * kFollowSizeRange)));
            std::vector<cv::Rect> near;
            if (around.width >= smallest && around.height >= smallest) {
                cascade_.detectMultiScale(grey(around), near, kScaleStep, kMinNeighbours, 0,
                                          cv::Size(smallest, smallest), cv::Size(largest, largest));
            }
            if (near.empty()) {
                return false;
            }
            for (cv::Rect candidate : near) {
                candidate += around.tl();
                // Two faces side by side can each be found from the other's place.
                const cv::Point centre(candidate.x + candidate.width / 2,
                                       candidate.y + candidate.height / 2);
                if (std::none_of(found.begin(), found.end(),
                                 [&](const cv::Rect& kept) { return kept.contains(centre); })) {
                    found.push_back(candidate);
                }
            }
        }
        return true;
    }

    static std::vector<cv::Rect> Scaled(std::vector<cv::Rect> faces, double factor)
    {
        for (cv::Rect& face : faces) {
            face = cv::Rect(static_cast<int>(std::lround(face.x * factor)),
                            static_cast<int>(std::lround(face.y * factor)),
                            static_cast<int>(std::lround(face.width * factor)),
                            static_cast<int>(std::lround(face.height * factor)));
        }
        return faces;
    }

    // The frame in grey, halved while it stays at least twice the search
    // width (OpenCV's two-to-one area reduction is its fast one), then reduced
    // to the search width.
    static cv::Mat SearchImage(const cv::Mat& frame)
    {
        cv::Mat grey;
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
        while (grey.cols >= 2 * kSearchWidth) {
            cv::Mat half;
            cv::resize(grey, half, cv::Size(grey.cols / 2, grey.rows / 2), 0, 0, cv::INTER_AREA);
            grey = half;
        }
        if (grey.cols > kSearchWidth) {
            const double ratio = static_cast<double>(grey.cols) / kSearchWidth;
            const int height = std::max(1, static_cast<int>(std::lround(grey.rows / ratio)));
            cv::Mat reduced;
            cv::resize(grey, reduced, cv::Size(kSearchWidth, height), 0, 0, cv::INTER_AREA);
            grey = reduced;
        }
        return grey;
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
