// The road a user sees: the four effect stand-ins loaded from an installation
// at the default settings, on MJPG frames of the built-in scene as the camera
// sends them, each case measured against its yardstick in the same run, frame
// by frame in turn (see PairedRoads.h):
// - the default road against the codec floor, at 720p and 1080p (goal: at most
//   2x in wall and CPU time on one core);
// - the 1080p output upscaled over the 720p camera against the native 1080p
//   road (at most 1.2x);
// - each rotation against none, on the default road (second argument 1) and
//   on the road without plug-ins (0), where the rotation's share is largest
//   (at most 1.03x);
// - the road without plug-ins against the floor (at most 1.01x);
// - the default road again with OpenCV's own thread pool left on, whose CPU
//   time shows whether the effects kept their work on the frame's thread.
// Everything runs on one thread: OpenCV is set to one in main.

#include "bench/BenchTransform.h"
#include "bench/CodecFloor.h"
#include "bench/PairedRoads.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/TestScene.h"

#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include <cstdint>
#include <vector>

namespace {

using Frames = std::vector<std::vector<unsigned char>>;

// Frames spread over the scene's period, as the camera sends them, so that
// the face moves across the frame as in the demo.
Frames SceneFrames(int width, int height)
{
    constexpr std::uint32_t kFrames = 24;
    veyra::frameserver::JpegEncoder encoder;
    cv::Mat scene;
    Frames frames;
    for (std::uint32_t index = 0; index < veyra::frameserver::kScenePeriod;
         index += veyra::frameserver::kScenePeriod / kFrames) {
        veyra::frameserver::DrawScene(index, width, height, scene);
        std::vector<unsigned char> jpeg;
        encoder.Encode(scene, jpeg);
        frames.push_back(std::move(jpeg));
    }
    return frames;
}

// The camera's buffer has room for the largest output, a 1080p frame.
constexpr DWORD kCameraBufferBytes = 1920 * 1080 * 3;

class TransformRoad {
public:
    TransformRoad(int width, int height, BenchPlugins plugins)
        : transform_(MFVideoFormat_MJPG, width, height, 0, plugins),
          frames_(SceneFrames(width, height)),
          camera_(MakeCameraFrame(kCameraBufferBytes))
    {
    }

    BenchTransform& Transform() { return transform_; }

    bool Frame()
    {
        const std::vector<unsigned char>& frame = frames_[next_++ % frames_.size()];
        return transform_.Process(camera_.sample.Get(), camera_.buffer.Get(), frame);
    }

private:
    BenchTransform transform_;
    Frames frames_;
    CameraFrame camera_;
    std::size_t next_ = 0;
};

class FloorRoad {
public:
    FloorRoad(int width, int height) : floor_(width, height), frames_(SceneFrames(width, height)) {}

    bool Frame()
    {
        floor_.Frame(frames_[next_++ % frames_.size()]);
        return true;
    }

private:
    MjpgCodecFloor floor_;
    Frames frames_;
    std::size_t next_ = 0;
};

template <class Frames>
Road FramesOf(Frames& frames)
{
    return [&frames] { return frames.Frame(); };
}

void RoadAgainstFloor(benchmark::State& state, BenchPlugins plugins)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    FloorRoad floor(width, height);
    TransformRoad road(width, height, plugins);
    CompareRoads(state, FramesOf(floor), FramesOf(road));
}

void BM_DefaultRoadAgainstFloor(benchmark::State& state)
{
    RoadAgainstFloor(state, BenchPlugins::Installed);
}

void BM_UpscaleRoadAgainstNative1080p(benchmark::State& state)
{
    TransformRoad native(1920, 1080, BenchPlugins::Installed);
    TransformRoad upscaled(1280, 720, BenchPlugins::Installed);
    upscaled.Transform().Upscale();
    CompareRoads(state, FramesOf(native), FramesOf(upscaled));
}

void BM_RotationAgainstNone(benchmark::State& state)
{
    const BenchPlugins plugins = state.range(1) != 0 ? BenchPlugins::Installed : BenchPlugins::None;
    TransformRoad none(1280, 720, plugins);
    TransformRoad rotated(1280, 720, plugins);
    rotated.Transform().Settings().ulRotate_Status = static_cast<std::uint32_t>(state.range(0));
    CompareRoads(state, FramesOf(none), FramesOf(rotated));
}

void BM_NoPluginRoadAgainstFloor(benchmark::State& state)
{
    RoadAgainstFloor(state, BenchPlugins::None);
}

void BM_DefaultRoadWithOpenCvThreads(benchmark::State& state)
{
    cv::setNumThreads(-1);
    BM_DefaultRoadAgainstFloor(state);
    cv::setNumThreads(1);
}

// Pairs of frames per case: enough for steady medians on a noisy machine.
constexpr int kPairs = 150;

// Arguments: the camera's frame size, or the rotation setting and whether the
// effects run.
BENCHMARK(BM_DefaultRoadAgainstFloor)->Args({1280, 720})->Args({1920, 1080})->Iterations(kPairs);
BENCHMARK(BM_UpscaleRoadAgainstNative1080p)->Iterations(kPairs);
BENCHMARK(BM_RotationAgainstNone)->ArgsProduct({{1, 2, 3}, {0, 1}})->Iterations(kPairs);
BENCHMARK(BM_NoPluginRoadAgainstFloor)->Args({1280, 720})->Args({1920, 1080})->Iterations(kPairs);
BENCHMARK(BM_DefaultRoadWithOpenCvThreads)->Args({1280, 720})->Iterations(kPairs);

}  // namespace

int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
