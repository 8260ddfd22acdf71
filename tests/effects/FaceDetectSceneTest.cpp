// The face-detection stand-in on the camera's built-in scene, frame by frame,
// as the transform hands the frames to it: after the camera's MJPG or YUY2
// encoding and the transform's decoding, and counted as the pipeline counts
// them, so that both the full searches and the following in between show.

#include "effects/FaceItems.h"
#include "tests/effects/EffectFixture.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/TestScene.h"

#include <turbojpeg.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

using veyra::frameserver::DrawScene;
using veyra::frameserver::FaceBounds;
using veyra::frameserver::kScenePeriod;

struct Camera {
    bool mjpg;
    int width;
    int height;
};

void PrintTo(const Camera& camera, std::ostream* out)
{
    *out << (camera.mjpg ? "MJPG " : "YUY2 ") << camera.width << "x" << camera.height;
}

// Decodes as the frame path does: TurboJPEG with fast upsampling and the fast
// DCT, or OpenCV's YUY2 conversion.
class TransformDecoder {
public:
    TransformDecoder() : handle_(tjInitDecompress()) {}
    ~TransformDecoder() { tjDestroy(handle_); }
    TransformDecoder(const TransformDecoder&) = delete;
    TransformDecoder& operator=(const TransformDecoder&) = delete;

    cv::Mat Frame(const Camera& camera, const cv::Mat& scene)
    {
        cv::Mat decoded(camera.height, camera.width, CV_8UC3);
        if (camera.mjpg) {
            EXPECT_TRUE(encoder_.Encode(scene, bytes_));
            EXPECT_EQ(tjDecompress2(handle_, bytes_.data(), bytes_.size(), decoded.data,
                                    camera.width, camera.width * 3, camera.height, TJPF_BGR,
                                    TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT),
                      0);
        } else {
            veyra::frameserver::PackYuy2(scene, bytes_);
            const cv::Mat packed(camera.height, camera.width, CV_8UC2, bytes_.data());
            cv::cvtColor(packed, decoded, cv::COLOR_YUV2BGR_YUY2);
        }
        return decoded;
    }

private:
    tjhandle handle_;
    veyra::frameserver::JpegEncoder encoder_;
    std::vector<std::uint8_t> bytes_;
};

class FaceDetectScene : public EffectTest, public ::testing::WithParamInterface<Camera> {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        detector_ = Load("FaceDetectDLL.dll");
        ASSERT_NE(detector_, nullptr);
    }

    std::vector<cv::Rect> Faces(cv::Mat& frame)
    {
        cv::Mat destination;
        EXPECT_EQ(Run(detector_, frame, destination), HandedOn::Source);
        std::vector<cv::Rect> faces;
        for (const PluginItem& item : record_.pluginItemsA) {
            faces.push_back(face_items::FromItem(item));
        }
        return faces;
    }

    Transform* detector_ = nullptr;
    TransformDecoder decoder_;
};

TEST_P(FaceDetectScene, FindsTheFaceOnEveryFrame)
{
    const Camera camera = GetParam();
    cv::Mat scene;
    for (std::uint32_t index = 0; index < kScenePeriod; ++index) {
        record_.frameCount = index + 1;  // as the pipeline counts them
        DrawScene(index, camera.width, camera.height, scene);
        cv::Mat frame = decoder_.Frame(camera, scene);
        const std::vector<cv::Rect> faces = Faces(frame);
        ASSERT_EQ(faces.size(), 1u) << "frame " << index;
        // Most of the face found lies on the drawn head, and it is no mere part of it.
        const cv::Rect bounds = FaceBounds(index, camera.width, camera.height);
        EXPECT_GE((faces[0] & bounds).area(), faces[0].area() * 9 / 10) << "frame " << index;
        EXPECT_GE(faces[0].area(), bounds.area() / 4) << "frame " << index;
    }
}

// The room without the person: window, cupboard and wall hold no face.
TEST_P(FaceDetectScene, FindsNoFaceInTheEmptyRoom)
{
    const Camera camera = GetParam();
    cv::Mat scene;
    for (std::uint32_t index = 0; index < kScenePeriod; index += kScenePeriod / 8) {
        DrawScene(index, camera.width, camera.height, scene);
        const cv::Rect bounds = FaceBounds(index, camera.width, camera.height);
        // The head, its hair and the shoulders below it, painted over with the wall.
        const int top = std::max(0, bounds.y - bounds.height / 4);
        const cv::Rect person(bounds.x - bounds.width, top, 3 * bounds.width, camera.height - top);
        cv::rectangle(scene, person, cv::Scalar(128, 138, 148), cv::FILLED);
        cv::Mat frame = decoder_.Frame(camera, scene);
        EXPECT_TRUE(Faces(frame).empty()) << "frame " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(CameraFormats, FaceDetectScene,
                         ::testing::Values(Camera{true, 640, 480}, Camera{true, 1280, 720},
                                           Camera{true, 1920, 1080}, Camera{false, 640, 480},
                                           Camera{false, 1280, 720}, Camera{false, 1920, 1080}));

}  // namespace
