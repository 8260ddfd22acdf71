#include "tools/frameserver/FrameServer.h"

#include "tools/frameserver/CameraConnection.h"
#include "tools/frameserver/CameraModels.h"
#include "tools/frameserver/FramePump.h"
#include "tools/frameserver/HResultText.h"
#include "tools/frameserver/LockedFrame.h"
#include "tools/frameserver/Negotiation.h"
#include "tools/frameserver/OverlaySetting.h"
#include "tools/frameserver/Summary.h"
#include "tools/frameserver/TransformFactory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace veyra::frameserver {

namespace {

constexpr LONGLONG kUnitsPerSecond = 10'000'000;  // sample times count 100 ns

int Complain(int exitCode, const std::string& message)
{
    std::fprintf(stderr, "veyra-frameserver: %s\n", message.c_str());
    return exitCode;
}

DWORD BufferCapacity(FrameFormat format, const StreamFormat& stream)
{
    // A re-encoded JPEG stays well below three bytes a pixel; packed YUY2 is
    // exactly two.
    const DWORD bytesPerPixel = format == FrameFormat::Mjpg ? 3 : 2;
    const auto frameBytes = [&](PixelSize size) {
        return static_cast<DWORD>(size.width) * static_cast<DWORD>(size.height) * bytesPerPixel;
    };
    return std::max(frameBytes(stream.camera), frameBytes(stream.output));
}

HRESULT SendMessages(IMFTransform* transform, std::initializer_list<MFT_MESSAGE_TYPE> messages)
{
    for (const MFT_MESSAGE_TYPE message : messages) {
        const HRESULT hr = transform->ProcessMessage(message, 0);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

class Session {
public:
    explicit Session(const Options& options) : options_(options) {}

    int Run()
    {
        // Everything the options name is checked before the transform starts.
        if (!options_.clip.empty()) {
            clip_ = Clip::Open(options_.clip, options_.format, CameraSize(), error_);
            if (!clip_) {
                return Complain(kExitBadOptions, error_);
            }
        }
        if (!options_.output.empty() && !output_.Open(options_.output, error_)) {
            return Complain(kExitBadOptions, error_);
        }
        if (options_.overlay && !StoreOverlaySetting(error_)) {
            return Complain(kExitFailure, error_);
        }
        ComApartment apartment;
        if (FAILED(apartment.Result())) {
            return Complain(kExitFailure, "COM does not start: " + HResultText(apartment.Result()));
        }
        ComPtr<IMFTransform> transform;
        HRESULT hr = CreateTransform(transform);
        if (FAILED(hr)) {
            return Complain(kExitFailure, "cannot create the Veyra transform: " + HResultText(hr) +
                                              "; is Veyra.dll installed and registered?");
        }
        const int result = Stream(transform.Get());
        std::this_thread::sleep_for(std::chrono::seconds(options_.lingerSeconds));
        transform.Reset();  // before COM closes
        return result;
    }

private:
    int Stream(IMFTransform* transform)
    {
        CameraConnection camera;
        HRESULT hr = ConnectCamera(transform, options_.camera, camera);
        if (FAILED(hr)) {
            return Complain(kExitFailure, "cannot connect the camera: " + HResultText(hr));
        }
        const Negotiation negotiation =
            Negotiate(transform, options_.format, CameraSize(), OutputSize(), options_.fps);
        if (!negotiation.format) {
            return Complain(negotiation.notOffered ? kExitBadOptions : kExitFailure,
                            negotiation.error);
        }
        const StreamFormat& format = *negotiation.format;
        CameraSource source(options_.format, format.camera, std::move(clip_));
        const PumpPlan plan{
            options_.frames, BufferCapacity(options_.format, format),
            kUnitsPerSecond * format.rateDenominator / std::max<UINT32>(format.rateNumerator, 1)};

        hr = SendMessages(transform,
                          {MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, MFT_MESSAGE_NOTIFY_START_OF_STREAM});
        if (FAILED(hr)) {
            return Complain(kExitFailure, "the transform refuses to stream: " + HResultText(hr));
        }
        ProgressLine progress(!options_.quiet && isatty(STDOUT_FILENO) == 1, options_.frames);
        const PumpReport report = PumpFrames(transform, source, plan, output_, progress);
        hr = SendMessages(transform,
                          {MFT_MESSAGE_NOTIFY_END_OF_STREAM, MFT_MESSAGE_NOTIFY_END_STREAMING});

        PrintSummary(stdout, options_, format, report);
        std::fflush(stdout);
        return Finish(report, format, hr);
    }

    int Finish(const PumpReport& report, const StreamFormat& format, HRESULT endHr)
    {
        int result = kExitSuccess;
        if (FAILED(endHr)) {
            result = Complain(kExitFailure,
                              "the transform refuses to end the stream: " + HResultText(endHr));
        }
        if (!report.writeError.empty() || (output_.IsOpen() && !output_.Close())) {
            result = Complain(kExitFailure, report.writeError.empty()
                                                ? "cannot finish " + options_.output
                                                : report.writeError);
        }
        if (!options_.snapshot.empty()) {
            if (!report.lastOutput) {
                result = Complain(kExitFailure, "no frame came out, so there is no snapshot");
            } else {
                const LockedFrame last(report.lastOutput.Get());
                if (!WriteSnapshot(options_.snapshot, options_.format, last.View(), format.output,
                                   format.camera, error_)) {
                    result = Complain(kExitFailure, error_);
                }
            }
        }
        if (report.failed != 0 || report.framesOut == 0) {
            result = kExitFailure;
        }
        return result;
    }

    PixelSize OutputSize() const
    {
        return {static_cast<int>(options_.width), static_cast<int>(options_.height)};
    }

    PixelSize CameraSize() const
    {
        return CameraStreamSize(options_.camera, options_.format, OutputSize(), options_.fps);
    }

    const Options& options_;
    std::optional<Clip> clip_;
    FrameFile output_;
    std::string error_;
};

}  // namespace

int RunFrameServer(const Options& options)
{
    return Session(options).Run();
}

}  // namespace veyra::frameserver
