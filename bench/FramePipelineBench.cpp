// The frame path with the effects on and no plug-in enabled, against its floor
// on the same frame in the same run: TurboJPEG's decode and encode with the
// same flags (plus cv::flip when the mirror is on) for MJPG, and the colour
// conversion plus the packing for YUY2.

#include "platform/atl/ComObject.h"
#include "platform/mf/MfApi.h"
#include "tests/transform/Mft0TestPeer.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"
#include "transform/Yuy2Packing.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <turbojpeg.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <filesystem>
#include <string>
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

std::vector<unsigned char> Jpeg(const cv::Mat& scene)
{
    tjhandle compressor = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, scene.data, scene.cols, 0, scene.rows, TJPF_BGR, &data, &size,
                TJSAMP_420, 70, TJFLAG_FASTDCT);
    std::vector<unsigned char> bytes(data, data + size);
    tjFree(data);
    tjDestroy(compressor);
    return bytes;
}

// The transform in a prefix of its own, so that its settings start-up and
// plug-in loader find nothing of the developer's.
class BenchTransform {
public:
    BenchTransform(const GUID& subtype, int width, int height, std::uint32_t debug)
    {
        std::string folder = (std::filesystem::temp_directory_path() / "veyra-bench-XXXXXX");
        prefix_ = mkdtemp(folder.data()) != nullptr ? folder : std::string();
        setenv("VEYRA_PREFIX", (prefix_ + "/prefix").c_str(), 1);
        ATL::CComObject<CMft0>::CreateInstance(&object_);
        transform_ = ComPtr<IMFTransform>(object_);
        MFCreateMediaType(type_.ReleaseAndGetAddressOf());
        type_->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        type_->SetGUID(MF_MT_SUBTYPE, subtype);
        MFSetAttributeSize(type_.Get(), MF_MT_FRAME_SIZE, width, height);
        Mft0TestPeer::SetCurrentTypes(*object_, type_.Get(), type_.Get());
        Mft0TestPeer::SetPlugins(*object_, {});
        EnableEffects = 1;
        DmftSettings settings;
        settings.ulDebug_Status = debug;
        CurrentSettings.store(settings);
    }
    ~BenchTransform()
    {
        transform_.Reset();
        std::error_code ignored;
        std::filesystem::remove_all(prefix_, ignored);
    }

    // One frame: the camera's bytes into the buffer, then the pair of calls.
    bool Process(IMFSample* sample, IMFMediaBuffer* buffer, const std::vector<unsigned char>& frame)
    {
        BYTE* data = nullptr;
        buffer->Lock(&data, nullptr, nullptr);
        std::memcpy(data, frame.data(), frame.size());
        buffer->Unlock();
        buffer->SetCurrentLength(static_cast<DWORD>(frame.size()));
        transform_->ProcessInput(0, sample, 0);
        MFT_OUTPUT_DATA_BUFFER output{};
        DWORD status = 0;
        const HRESULT hr = transform_->ProcessOutput(0, 1, &output, &status);
        if (output.pSample != nullptr) {
            output.pSample->Release();
        }
        return SUCCEEDED(hr);
    }

private:
    std::string prefix_;
    ATL::CComObject<CMft0>* object_ = nullptr;
    ComPtr<IMFTransform> transform_;
    ComPtr<IMFMediaType> type_;
};

struct CameraFrame {
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
};

CameraFrame MakeCameraFrame(DWORD capacity)
{
    CameraFrame frame;
    MFCreateSample(frame.sample.ReleaseAndGetAddressOf());
    MFCreateMemoryBuffer(capacity, frame.buffer.ReleaseAndGetAddressOf());
    frame.sample->AddBuffer(frame.buffer.Get());
    return frame;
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
// the camera's bytes; `mirror` adds the in-place flip the mirror costs.
void BM_MjpgFloor(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool mirror = state.range(2) != 0;
    const std::vector<unsigned char> jpeg = Jpeg(TexturedScene(width, height));
    std::vector<unsigned char> camera(static_cast<std::size_t>(width) * height * 3);
    tjhandle decompressor = tjInitDecompress();
    tjhandle compressor = tjInitCompress();
    cv::Mat image(height, width, CV_8UC3);
    std::vector<unsigned char> encoded(tjBufSize(width, height, TJSAMP_420));
    for (auto _ : state) {
        std::memcpy(camera.data(), jpeg.data(), jpeg.size());
        tjDecompress2(decompressor, camera.data(), jpeg.size(), image.data, width, width * 3,
                      height, TJPF_BGR, TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT);
        if (mirror) {
            cv::flip(image, image, 1);
        }
        unsigned char* destination = encoded.data();
        unsigned long size = encoded.size();
        tjCompress2(compressor, image.data, width, 0, height, TJPF_BGR, &destination, &size,
                    TJSAMP_420, 70, TJFLAG_FASTDCT | TJFLAG_NOREALLOC);
        std::memcpy(camera.data(), destination, size);
        benchmark::DoNotOptimize(camera.data());
    }
    tjDestroy(decompressor);
    tjDestroy(compressor);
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
