/*
 * Runs one session from parsed options to an exit code. Steps opens and prepares the named files,
 * stores the overlay setting and creates the transform; Stream then connects the camera,
 * negotiates types and pumps the frames, and Finish decides whether the files are kept. A step
 * that fails prints its reason and returns a nonzero code, and Run answers such a code by
 * discarding the output and the snapshot.
 */
#include "tools/frameserver/FrameServer.h"

#include "tools/common/RegistryAdvice.h"
#include "tools/frameserver/CameraConnection.h"
#include "tools/frameserver/CameraModels.h"
#include "tools/frameserver/FramePump.h"
#include "tools/frameserver/HResultText.h"
#include "tools/frameserver/LockedFrame.h"
#include "tools/frameserver/Negotiation.h"
#include "tools/frameserver/OverlaySetting.h"
#include "tools/frameserver/StopRequest.h"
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

// Hands the exit code back so that a caller can print and return in one statement. It also prints
// mere notes, whose returned code is then ignored.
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
    // Input and output share one buffer, so the larger frame decides. An MJPG camera at 1280x720
    // needs 2764800 bytes, but with 1920x1080 output the capacity is 1920 * 1080 * 3 = 6220800.
    return std::max(frameBytes(stream.camera), frameBytes(stream.output));
}

HRESULT SendMessages(IMFTransform* transform, std::initializer_list<MFT_MESSAGE_TYPE> messages)
{
    // Sent in the order given; the first refusal ends the list, and the messages after it are not
    // sent.
    for (const MFT_MESSAGE_TYPE message : messages) {
        const HRESULT hr = transform->ProcessMessage(message, 0);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

// What to do about a transform that cannot be created, to follow the result.
std::string CreationAdvice(HRESULT hr)
{
    if (tools::IsUnreadableRegistry(hr)) {
        return ". " + tools::DamagedRegistryAdvice();
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)) {
        return "; the registered module, or a library it needs beside it, is damaged or not "
               "built for this machine: install Veyra.dll and its libraries again";
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) {
        return "; the registered module, or a library it needs, is missing: install Veyra.dll "
               "and its libraries again";
    }
    return "; is Veyra.dll installed and registered (veyra-regsvr \"C:\\Program "
           "Files\\Tavrel\\Veyra\\Veyra.dll\")?";
}

// A file the run would write that another of its options names too.
std::string SharedFile(const Options& options)
{
    // Standard output is no file on disk, so it cannot collide with the clip or the snapshot.
    const bool output = !options.output.empty() && options.output != kStandardOutput;
    const auto same = [](const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && SameFile(a, b);
    };
    if (output && same(options.clip, options.output)) {
        return "--output " + options.output + " is the clip " + options.clip +
               ", which it would overwrite while it plays; write the output elsewhere";
    }
    if (same(options.clip, options.snapshot)) {
        return "--snapshot " + options.snapshot + " is the clip " + options.clip +
               "; write the snapshot elsewhere";
    }
    if (output && same(options.output, options.snapshot)) {
        return "--output and --snapshot both name " + options.output;
    }
    return {};
}

// Holds what the steps of one run share. It refers to the caller's options, which must outlive it,
// and is meant for a single Run, because Stream moves the clip away.
class Session {
public:
    explicit Session(const Options& options) : options_(options) {}

    int Run()
    {
        // The early returns of Steps, Stream and Finish all end up here, so a new failure path
        // needs no cleanup of its own as long as it returns a nonzero code.
        const int result = Steps();
        if (result != kExitSuccess) {
            LeaveFilesAsTheyWere();
        }
        return result;
    }

private:
    int Steps()
    {
        // From here a stop asked for ends the run at the next frame, so that
        // the files beside the output and the snapshot are cleared away.
        StopOnInterrupt();
        // Everything the options name is checked before the transform starts;
        // no file they name is touched until the run has succeeded.
        if (!options_.clip.empty()) {
            // CameraSize depends on the options alone, so the clip can be checked against the
            // camera's frame size before there is a transform to negotiate with.
            clip_ = Clip::Open(options_.clip, options_.format, CameraSize(), error_);
            if (!clip_) {
                return Complain(kExitBadOptions, error_);
            }
        }
        // This has to come before Prepare, so that an output or snapshot that is also the clip is
        // refused before anything is done for writing it.
        if (const std::string shared = SharedFile(options_); !shared.empty()) {
            return Complain(kExitBadOptions, shared);
        }
        if (!options_.output.empty() && !output_.Prepare(options_.output, error_)) {
            return Complain(kExitBadOptions, error_);
        }
        if (!options_.snapshot.empty() && !snapshot_.Prepare(options_.snapshot, error_)) {
            return Complain(kExitBadOptions, error_);
        }
        // Stored before the transform is created so that the transform starts with it. A later
        // failure does not take it back: cleanup covers the output and the snapshot, not the
        // settings.
        if (options_.overlay) {
            std::string note;
            if (!StoreOverlaySetting(*options_.overlay, note, error_)) {
                return Complain(kExitFailure, error_);
            }
            if (!note.empty()) {
                // A note does not end the run; Complain serves here just to print it.
                Complain(kExitSuccess, note);
            }
        }
        ComApartment apartment;
        if (FAILED(apartment.Result())) {
            return Complain(kExitFailure, "COM does not start: " + HResultText(apartment.Result()));
        }
        ComPtr<IMFTransform> transform;
        HRESULT hr = CreateTransform(transform);
        if (FAILED(hr)) {
            return Complain(kExitFailure, "cannot create the Veyra transform: " + HResultText(hr) +
                                              CreationAdvice(hr));
        }
        settings_ = ReadSettingsInUse(transform.Get());
        // When Stream returns, its camera connection and frame source are already gone; the
        // transform alone stays alive through the linger time, which also follows a failed stream.
        const int result = Stream(transform.Get());
        std::this_thread::sleep_for(std::chrono::seconds(options_.lingerSeconds));
        transform.Reset();  // before COM closes
        return result;
    }

    int Stream(IMFTransform* transform)
    {
        CameraConnection camera;
        HRESULT hr = ConnectCamera(transform, options_.camera, camera);
        if (FAILED(hr)) {
            return Complain(kExitFailure, "cannot connect the camera: " + HResultText(hr));
        }
        const Negotiation negotiation =
            Negotiate(transform, options_.format, CameraSize(), OutputSize(), options_.rate);
        if (!negotiation.format) {
            // A type that is not offered follows from the size, rate or format asked for, so it
            // counts as a bad option; a failing call counts as a failure of the run.
            return Complain(negotiation.notOffered ? kExitBadOptions : kExitFailure,
                            negotiation.error);
        }
        const StreamFormat& format = *negotiation.format;
        CameraSource source(options_.format, format.camera, std::move(clip_));
        // The duration is rounded down to whole units: at 30000/1001 it is 10000000 * 1001 / 30000
        // = 333666. The max keeps a rate numerator of 0 from dividing by zero.
        const PumpPlan plan{
            options_.frames, StopRequested, BufferCapacity(options_.format, format),
            kUnitsPerSecond * format.rateDenominator / std::max<UINT32>(format.rateNumerator, 1)};
        // The output is started after negotiation has succeeded, so a refused format ends the run
        // before this point.
        if (!output_.Start(error_)) {
            return Complain(kExitFailure, error_);
        }

        hr = SendMessages(transform,
                          {MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, MFT_MESSAGE_NOTIFY_START_OF_STREAM});
        if (FAILED(hr)) {
            return Complain(kExitFailure, "the transform refuses to stream: " + HResultText(hr));
        }
        ProgressLine progress(!options_.quiet && isatty(STDERR_FILENO) == 1, options_.frames);
        const PumpReport report = PumpFrames(transform, source, plan, output_, progress);
        // The end messages go out even when frames failed or the stream was interrupted. Their
        // result is held back until the summary is printed, so the user gets the timings in either
        // case.
        hr = SendMessages(transform,
                          {MFT_MESSAGE_NOTIFY_END_OF_STREAM, MFT_MESSAGE_NOTIFY_END_STREAMING});

        PrintSummary(stderr, options_, format, report, settings_);
        return Finish(report, format, hr);
    }

    // Keeps the output and the snapshot when every frame came through.
    int Finish(const PumpReport& report, const StreamFormat& format, HRESULT endHr)
    {
        // Each check returns before output_.Finish, so a run with a failed frame, a write error or
        // no frame at all leads to Discard instead.
        if (FAILED(endHr)) {
            return Complain(kExitFailure,
                            "the transform refuses to end the stream: " + HResultText(endHr));
        }
        if (!report.writeError.empty()) {
            return Complain(kExitFailure, report.writeError);
        }
        if (report.failed != 0) {
            return kExitFailure;  // the summary names the first failure
        }
        if (report.framesOut == 0) {
            return Complain(kExitFailure, "no frame came through");
        }
        if (output_.IsOpen() && !output_.Finish(error_)) {
            return Complain(kExitFailure, error_);
        }
        if (!options_.snapshot.empty()) {
            // The lock lasts to the end of this block, which keeps the viewed bytes valid while
            // the snapshot is written. A buffer that cannot be locked gives an empty view.
            const LockedFrame last(report.lastOutput.Get());
            if (!snapshot_.Write(options_.format, last.View(), format.output, format.camera,
                                 error_)) {
                return Complain(kExitFailure, error_);
            }
        }
        return kExitSuccess;
    }

    void LeaveFilesAsTheyWere()
    {
        // Discard tells whether there is something to report, so a run that fails early does not
        // mention files it had not got to.
        if (output_.Discard()) {
            Complain(kExitFailure, options_.output + " was left as it was");
        }
        if (snapshot_.Discard()) {
            Complain(kExitFailure, options_.snapshot + " was left as it was");
        }
    }

    PixelSize OutputSize() const
    {
        return {static_cast<int>(options_.width), static_cast<int>(options_.height)};
    }

    // The size asked for is the output's. The camera's may be smaller when the transform upscales,
    // and then the clip and the input type must use this one.
    PixelSize CameraSize() const
    {
        return CameraStreamSize(options_.camera, options_.format, OutputSize(), options_.rate);
    }

    const Options& options_;
    std::optional<Clip> clip_;
    FrameFile output_;
    SnapshotFile snapshot_;
    SettingsInUse settings_;
    // Filled by whichever step fails and printed right after it; its content means nothing after a
    // step that succeeded.
    std::string error_;
};

}  // namespace

int RunFrameServer(const Options& options)
{
    return Session(options).Run();
}

}  // namespace veyra::frameserver
