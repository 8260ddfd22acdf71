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
// - the face-detection plug-in alone, frame by frame on the moving scene: the
//   median over every frame and over the frames of a full search, and the
//   slowest frame (at most 3 ms a 1280x720 frame).
// Everything runs on one thread: OpenCV is set to one in main.

#include "bench/BenchTransform.h"
#include "bench/CodecFloor.h"
#include "bench/PairedRoads.h"
#include "platform/loader/Loader.h"
#include "tools/frameserver/FrameCodec.h"
#include "tools/frameserver/TestScene.h"

#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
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

void BM_FaceDetectionPerFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // The transform installs the plug-ins in its prefix; the detector is the
    // library's one object, which the transform would call.
    const BenchTransform installation(MFVideoFormat_MJPG, width, height, 0,
                                      BenchPlugins::Installed);
    const HMODULE library = LoadLibraryA("C:\\Program Files\\Tavrel\\Veyra\\FaceDetectDLL.dll");
    const auto getTransform = reinterpret_cast<GetTransformFunction>(
        library == nullptr ? nullptr : GetProcAddress(library, "getTransform"));
    if (getTransform == nullptr) {
        state.SkipWithError("FaceDetectDLL.dll is not installed");
        return;
    }
    Transform* detector = getTransform();
    DmftSettings settings;
    FrameRecord record;
    veyra::frameserver::JpegEncoder encoder;
    cv::Mat scene, frame, unused;
    std::vector<unsigned char> jpeg;
    std::vector<double> every;
    std::vector<double> fullSearches;
    std::uint64_t found = 0;
    for (auto _ : state) {
        // The camera's frame, made outside the measured part.
        const auto index = static_cast<std::uint32_t>(record.frameCount);
        veyra::frameserver::DrawScene(index % veyra::frameserver::kScenePeriod, width, height,
                                      scene);
        encoder.Encode(scene, jpeg);
        veyra::frameserver::DecodeJpeg(jpeg, frame);
        record.frameCount += 1;
        bool swap = true;
        const auto start = std::chrono::steady_clock::now();
        detector->processFrame(frame, unused, &settings, &record, &swap);
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        every.push_back(milliseconds);
        // The plug-in searches the whole frame on every fifteenth.
        if (record.frameCount % 15 == 0) {
            fullSearches.push_back(milliseconds);
        }
        found += record.pluginItemsA.size() == 1 ? 1 : 0;
    }
    // The first frame loads the cascade.
    every.erase(every.begin());
    state.counters["median_ms"] = Median(every);
    state.counters["full_search_median_ms"] = Median(fullSearches);
    state.counters["slowest_ms"] =
        every.empty() ? 0.0 : *std::max_element(every.begin(), every.end());
    state.counters["frames_with_the_face"] = static_cast<double>(found);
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
BENCHMARK(BM_FaceDetectionPerFrame)->Args({1280, 720})->Iterations(300);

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
