// The frame path with the effects on and no plug-in enabled, against its floor
// on the same frame in the same run: TurboJPEG's decode and encode with the
// same flags (plus cv::flip when the mirror is on) for MJPG, and the colour
// conversion plus the packing for YUY2.

#include "bench/BenchTransform.h"
#include "bench/CodecFloor.h"
#include "transform/Yuy2Packing.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace {

cv::Mat TexturedScene(int width, int height)
{
    cv::Mat noise(height, width, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::Mat scene;
    cv::GaussianBlur(noise, scene, cv::Size(7, 7), 0);
    cv::circle(scene, {width / 2, height / 2}, height / 4, cv::Scalar(60, 120, 220), -1);
    return scene;
}

void BM_MjpgPipeline(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::uint32_t debug = static_cast<std::uint32_t>(state.range(2));
    const std::vector<unsigned char> jpeg = Jpeg(TexturedScene(width, height));
    BenchTransform transform(MFVideoFormat_MJPG, width, height, debug);
    const CameraFrame frame = MakeCameraFrame(static_cast<DWORD>(width * height * 3));
    for (auto _ : state) {
        if (!transform.Process(frame.sample.Get(), frame.buffer.Get(), jpeg)) {
            state.SkipWithError("frame failed");
            break;
        }
    }
}

// Decode and encode alone, with the pipeline's flags, and the same copy of
// the camera's bytes; `mirror` adds the in-place flip the mirror once cost.
void BM_MjpgFloor(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool mirror = state.range(2) != 0;
    const std::vector<unsigned char> jpeg = Jpeg(TexturedScene(width, height));
    MjpgCodecFloor floor(width, height);
    for (auto _ : state) {
        floor.Frame(jpeg, [&](cv::Mat& image) {
            if (mirror) {
                cv::flip(image, image, 1);
            }
        });
    }
}

void BM_Yuy2Pipeline(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const cv::Mat scene = TexturedScene(width, height);
    std::vector<unsigned char> yuy2(static_cast<std::size_t>(width) * height * 2);
    PackBgrToYuy2(scene.data, yuy2.data(), width, height);
    BenchTransform transform(MFVideoFormat_YUY2, width, height, 0);
    const CameraFrame frame = MakeCameraFrame(static_cast<DWORD>(yuy2.size()));
    for (auto _ : state) {
        if (!transform.Process(frame.sample.Get(), frame.buffer.Get(), yuy2)) {
            state.SkipWithError("frame failed");
            break;
        }
    }
}

void BM_Yuy2Floor(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const cv::Mat scene = TexturedScene(width, height);
    std::vector<unsigned char> yuy2(static_cast<std::size_t>(width) * height * 2);
    PackBgrToYuy2(scene.data, yuy2.data(), width, height);
    std::vector<unsigned char> camera(yuy2.size());
    cv::Mat image(height, width, CV_8UC3);
    for (auto _ : state) {
        std::memcpy(camera.data(), yuy2.data(), yuy2.size());
        const cv::Mat packed(height, width, CV_8UC2, camera.data());
        cv::cvtColor(packed, image, cv::COLOR_YUV2BGR_YUY2);
        PackBgrToYuy2(image.data, camera.data(), width, height);
        benchmark::DoNotOptimize(camera.data());
    }
}

// Arguments: width, height, and the Debug status (2: mirror) or the mirror flag.
BENCHMARK(BM_MjpgFloor)->Args({1280, 720, 0})->Args({1920, 1080, 0})->Args({1280, 720, 1});
BENCHMARK(BM_MjpgPipeline)->Args({1280, 720, 0})->Args({1920, 1080, 0})->Args({1280, 720, 2});
BENCHMARK(BM_Yuy2Floor)->Args({1280, 720});
BENCHMARK(BM_Yuy2Pipeline)->Args({1280, 720});

}  // namespace

BENCHMARK_MAIN();
