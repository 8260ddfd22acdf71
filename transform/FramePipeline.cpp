// The frame path behind ProcessOutput: decode the camera's frame into a BGR
// image, run the enabled plug-ins, rotate, enlarge, draw the overlay, mirror
// and write the frame back in the camera's own format, normally in place.

#include "diagnostics/Log.h"
#include "diagnostics/ResultLog.h"
#include "platform/mf/MfApi.h"
#include "plugins/DllSwitch.h"
#include "transform/FrameBuffers.h"
#include "transform/FrameRate.h"
#include "transform/Mft0.h"
#include "transform/Overlay.h"
#include "transform/ProcessState.h"
#include "transform/RowFlips.h"
#include "transform/VideoBufferLock.h"

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using veyra::Severity;

namespace {

// Only the first aspect mismatch of the process is logged.
std::atomic<std::int32_t> aspectLogPending{1};

constexpr int kTurboJpegDecodeFlags = TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT;
constexpr int kJpegQuality = 70;

double MillisecondsBetween(std::int64_t from, std::int64_t to)
{
    return static_cast<double>(to - from) / 1000000.0;
}

// Re-made only when the frame size changes, or when a plug-in left the image
// with another element type, which the decoder could otherwise overrun.
void EnsureWorkImage(cv::Mat& image, UINT32 width, UINT32 height)
{
    if (image.rows != static_cast<int>(height) || image.cols != static_cast<int>(width) ||
        image.type() != CV_8UC3) {
        image.create(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
    }
}

// The rotation setting as flips: 1 a half turn, 2 upside down, 3 left and
// right exchanged; any other value leaves the image as it is.
cv::Mat Rotate(cv::Mat& image, cv::Mat& spare, std::uint32_t rotation)
{
    switch (rotation) {
        case 1:
            return FlipByRows(image, spare, -1);
        case 2:
            return FlipByRows(image, spare, 0);
        case 3:
            return FlipByRows(image, spare, 1);
        default:
            return image;
    }
}

void CheckAspectRatio(const cv::Mat& image, UINT32 width, UINT32 height)
{
    const double inputRatio = static_cast<double>(width) / static_cast<double>(height);
    const double outputRatio = static_cast<double>(image.cols) / static_cast<double>(image.rows);
    if (std::fabs(inputRatio - outputRatio) > 0.01 && aspectLogPending.exchange(0) != 0) {
        VEYRA_LOG(Severity::Error)
            << "Ratio error, output Mat(w, h)==(" << image.cols << "," << image.rows
            << "), ratio:" << outputRatio << "; input Mat(w,h)=(" << width << "," << height
            << "), ratio:" << inputRatio;
    }
}

}  // namespace

// The work image that a flip of `image` may write its result into: the other
// one of the pair, whose pixels no later step reads.
cv::Mat& CMft0::SpareWorkImage(const cv::Mat& image)
{
    return image.data == m_matFrame.data ? m_matWork : m_matFrame;
}

HRESULT CMft0::OnProcessOutput(IMFMediaBuffer* in, IMFMediaBuffer* out)
{
    // Nothing an image operation or a plug-in throws may reach the frame
    // server: such a frame fails like any other.
    try {
        return ProcessFrame(in, out);
    } catch (const std::bad_alloc&) {
        return VEYRA_REPORT_FAILURE(E_OUTOFMEMORY);
    } catch (...) {
        return VEYRA_REPORT_FAILURE(E_FAIL);
    }
}

void CMft0::ApplyPluginSwitches()
{
    // Cleared before the record is read: a record applied meanwhile raises the
    // flag again, so no change is lost.
    if (SettingsChanged.exchange(0) == 0) {
        return;
    }
    const DmftSettings settings = CurrentSettings.load();
    for (Transform* plugin : m_connection.transforms()) {
        plugin->setEnabled(getDllSwitchStatus(plugin->getName(), settings) != 0);
    }
}

HRESULT CMft0::ProcessFrame(IMFMediaBuffer* input, IMFMediaBuffer* output)
{
    ApplyPluginSwitches();
    if (EnableEffects == 0) {
        return PassFrameUnchanged(input, output);
    }

    if (!m_pSample || !m_pInputType) {
        return VEYRA_REPORT_FAILURE(E_INVALIDARG);
    }
    GUID subtype = GUID_NULL;
    HRESULT hr = m_pInputType->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    const bool isMjpg = subtype == MFVideoFormat_MJPG;
    if (!isMjpg && subtype != MFVideoFormat_YUY2) {
        return S_OK;
    }

    VideoBufferLock inputLock(input);
    VideoBufferLock outputLock(output);
    LockedFrame in{};
    LockedFrame out{};
    UINT32 width = 0;
    hr = LockFrameBuffers(inputLock, outputLock, in, out, width);
    if (FAILED(hr)) {
        return hr;
    }
    const UINT32 height = in.height;

    EnsureWorkImage(m_matFrame, width, height);
    EnsureWorkImage(m_matWork, width, height);

    if (isMjpg) {
        hr = DecodeMjpg(input, width, height);
    } else {
        hr = ConvertYuy2ToBgr(input, in, width, m_matFrame);
    }
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    m_tsDecoded = SteadyNowNs();

    // The plug-ins see the record in force when the frame began.
    DmftSettings settings = CurrentSettings.load();
    cv::Mat current = RunPlugins(settings);
    current = Rotate(current, SpareWorkImage(current), settings.ulRotate_Status);
    CheckAspectRatio(current, width, height);
    if (current.cols < static_cast<int>(width) || current.rows < static_cast<int>(height)) {
        cv::Mat enlarged;
        cv::resize(current, enlarged, cv::Size(static_cast<int>(width), static_cast<int>(height)),
                   0, 0, cv::INTER_LINEAR);
        current = enlarged;
    }
    if (m_frameRecord.showOverlay) {
        AddFrameRateLine();
        m_frameRecord.overlayItems.emplace_back("Frame ID", m_frameRecord.frameCount,
                                                kOverlayNormal);
        drawOverlay(current, m_frameRecord.overlayItems);
    }
    if (m_frameRecord.showOverlay || m_frameRecord.mirror) {
        current = FlipByRows(current, SpareWorkImage(current), 1);
    }
    m_tsTransformed = SteadyNowNs();

    const HRESULT written =
        isMjpg ? EncodeMjpg(current, output, out) : PackYuy2Output(current, output, out);
    if (FAILED(written)) {
        return VEYRA_REPORT_FAILURE(written);
    }
    m_tsEncoded = SteadyNowNs();
    return hr;
}

// The input's default stride and frame size, and both buffers locked with them,
// the input first. Failures are reported here.
HRESULT CMft0::LockFrameBuffers(VideoBufferLock& inputLock, VideoBufferLock& outputLock,
                                LockedFrame& in, LockedFrame& out, UINT32& width)
{
    LONG defaultStride = 0;
    HRESULT hr = GetDefaultStride(&defaultStride);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    UINT32 height = 0;
    hr = MFGetAttributeSize(m_pInputType.Get(), MF_MT_FRAME_SIZE, &width, &height);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    hr = inputLock.Lock(defaultStride, height, &in.scanLine0, &in.stride);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    hr = outputLock.Lock(defaultStride, height, &out.scanLine0, &out.stride);
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE(hr);
    }
    in.height = height;
    out.height = height;
    return S_OK;
}

HRESULT CMft0::PassFrameUnchanged(IMFMediaBuffer* input, IMFMediaBuffer* output)
{
    VideoBufferLock inputLock(input);
    VideoBufferLock outputLock(output);
    LockedFrame in{};
    LockedFrame out{};
    UINT32 width = 0;
    HRESULT hr = LockFrameBuffers(inputLock, outputLock, in, out, width);
    if (FAILED(hr)) {
        return hr;
    }
    if (input != output) {
        hr = CopyFrameBytes(input, in, output, out);
        if (FAILED(hr)) {
            return VEYRA_REPORT_FAILURE(hr);
        }
    }
    return S_OK;
}

HRESULT CMft0::DecodeMjpg(IMFMediaBuffer* input, UINT32 width, UINT32 height)
{
    BYTE* data = nullptr;
    DWORD currentLength = 0;
    HRESULT hr = input->Lock(&data, nullptr, &currentLength);
    if (FAILED(hr)) {
        return hr;
    }
    // A damaged frame goes on with the rows the decoder could write. The pitch
    // is the work image's, so a frame smaller than the type's size still lands
    // row by row inside the image.
    tjDecompress2(m_tjDecompressor, data, currentLength, m_matFrame.data, static_cast<int>(width),
                  static_cast<int>(width) * 3, static_cast<int>(height), TJPF_BGR,
                  kTurboJpegDecodeFlags);
    return input->Unlock();
}

cv::Mat CMft0::RunPlugins(DmftSettings& settings)
{
    bool sourceIsFirst = true;
    for (Transform* plugin : m_connection.transforms()) {
        const std::string name = plugin->getName();
        if (!plugin->isEnabled()) {
            m_frameRecord.overlayItems.emplace_back(name, static_cast<const char*>("OFF"),
                                                    kOverlayNormal);
            continue;
        }
        cv::Mat& source = sourceIsFirst ? m_matFrame : m_matWork;
        cv::Mat& destination = sourceIsFirst ? m_matWork : m_matFrame;
        const std::int64_t start = SteadyNowNs();
        plugin->processFrame(source, destination, &settings, &m_frameRecord, &sourceIsFirst);
        sourceIsFirst = !sourceIsFirst;
        const double duration = MillisecondsBetween(start, SteadyNowNs());

        auto [maximum, inserted] = m_pluginMaxDur.try_emplace(name, duration);
        if (inserted) {
            m_pluginMaxDurFrame.try_emplace(name, m_frameRecord.frameCount);
        } else if (duration > maximum->second) {
            maximum->second = duration;
            m_pluginMaxDurFrame[name] = m_frameRecord.frameCount;
        }
        m_frameRecord.overlayItems.emplace_back(name, static_cast<const char*>("ON"),
                                                kOverlayNormal);
        m_frameRecord.overlayItems.emplace_back(
            name,
            cv::format("%.2lf, %.2lf(%lld)", duration, maximum->second,
                       static_cast<long long>(m_pluginMaxDurFrame[name])),
            kOverlayPluginTiming);
    }
    // A header on the pixels the chain ended on.
    return sourceIsFirst ? m_matFrame : m_matWork;
}

void CMft0::AddFrameRateLine()
{
    const auto [rate, evaluated] = ReadFrameRate(m_frameRecord.frameCount, &SteadyNowNs);
    // The extremes move only with a fresh evaluation, and not in the first
    // frames, whose rate says more about start-up than about the stream.
    if (evaluated && m_frameRecord.frameCount > 20) {
        if (rate > m_fpsMax) {
            m_fpsMax = rate;
            m_fpsMaxFrame = m_frameRecord.frameCount;
        }
        if (rate < m_fpsMin) {
            m_fpsMin = rate;
            m_fpsMinFrame = m_frameRecord.frameCount;
        }
    }
    if (rate > 0.1) {
        m_frameRecord.overlayItems.emplace_back(
            "FPS",
            cv::format("%.2lf, %.2lf(%lld), %.2lf(%lld)", rate, m_fpsMax,
                       static_cast<long long>(m_fpsMaxFrame), m_fpsMin,
                       static_cast<long long>(m_fpsMinFrame)),
            rate < 30.0 ? kOverlayAlarm : kOverlayNormal);
    }
}

HRESULT CMft0::EncodeMjpg(const cv::Mat& image, IMFMediaBuffer* output, const LockedFrame& out)
{
    if (image.type() != CV_8UC3) {
        return E_UNEXPECTED;
    }
    const cv::Mat continuous = image.isContinuous() ? image : image.clone();
    // The destination always has room for the worst case and the library may
    // not replace it, so the library never allocates a buffer of its own (which
    // it could free again on a later call of the same handle). The buffer stays
    // with the object from frame to frame.
    const unsigned long capacity = tjBufSize(continuous.cols, continuous.rows, TJSAMP_420);
    if (m_jpegScratchSize < capacity) {
        m_jpegScratch = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        m_jpegScratchSize = capacity;
    }
    unsigned char* destination = m_jpegScratch.get();
    unsigned long compressedSize = capacity;
    if (tjCompress2(m_tjCompressor, continuous.data, continuous.cols, 0, continuous.rows, TJPF_BGR,
                    &destination, &compressedSize, TJSAMP_420, kJpegQuality,
                    TJFLAG_FASTDCT | TJFLAG_NOREALLOC) != 0) {
        return E_FAIL;
    }
    if (compressedSize > BytesFromScanLine0(output, out)) {
        return MF_E_BUFFERTOOSMALL;
    }
    std::memcpy(out.scanLine0, destination, compressedSize);
    output->SetCurrentLength(static_cast<DWORD>(compressedSize));
    return S_OK;
}
