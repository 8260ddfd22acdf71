/*
 * Drives the transform in lockstep: each camera frame is made, wrapped in a sample, pushed with
 * ProcessInput, pulled with ProcessOutput and written out, with the stages timed one by one.
 * PumpFrames runs the loop, while Pump holds the sample pool and the report that grows with each
 * frame. A failure in the camera or the transform is counted and the run goes on; a failed write
 * or a stop request ends it.
 */
#include "tools/frameserver/FramePump.h"

#include "tools/frameserver/LockedFrame.h"
#include "tools/frameserver/SamplePool.h"

#include <algorithm>
#include <chrono>

namespace veyra::frameserver {

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class Pump {
public:
    Pump(IMFTransform* transform, CameraSource& camera, const PumpPlan& plan, FrameFile& output)
        : transform_(transform), camera_(camera), plan_(plan), output_(output)
    {
    }

    // One frame through the four stages; false when streaming has to stop.
    bool Frame(std::uint64_t index)
    {
        const auto started = Clock::now();
        ComPtr<IMFSample> input;
        const Bytes produced = camera_.Produce(index);
        HRESULT hr = produced.empty() ? E_FAIL : S_OK;
        if (SUCCEEDED(hr)) {
            // Compressed frames have no fixed size, so the capacity grows when one is larger than
            // planned.
            const DWORD capacity =
                std::max<DWORD>(plan_.bufferCapacity, static_cast<DWORD>(produced.size()));
            // The time comes from the index, so a failed frame leaves a gap and does not shift
            // later ones. With a duration of 333333, index 3 starts at 999999.
            const auto time = static_cast<LONGLONG>(index) * plan_.frameDuration;
            hr = pool_.Fill(produced, capacity, time, plan_.frameDuration, input);
        }
        const auto madeSample = Clock::now();
        report_.camera.Add(Milliseconds(started, madeSample));
        if (FAILED(hr)) {
            Fail(index, "the camera frame", hr);
            return true;
        }

        hr = transform_->ProcessInput(0, input.Get(), 0);
        const auto pushed = Clock::now();
        report_.processInput.Add(Milliseconds(madeSample, pushed));
        if (FAILED(hr)) {
            Fail(index, "ProcessInput", hr);
            return true;
        }
        ++report_.framesIn;

        // The sample goes in null, so the transform has to supply one itself; success without a
        // sample is counted as a failure below.
        MFT_OUTPUT_DATA_BUFFER data{0, nullptr, 0, nullptr};
        DWORD status = 0;
        hr = transform_->ProcessOutput(0, 1, &data, &status);
        // A sample in the output data is the caller's, whatever the result.
        const ComPtr<IMFSample> result = ComPtr<IMFSample>::Attach(data.pSample);
        const auto pulled = Clock::now();
        report_.processOutput.Add(Milliseconds(pushed, pulled));
        // A request for more input is a failure code as well, so a transform that holds frames
        // back is counted as failing: each input has to yield its output at once.
        if (FAILED(hr) || !result) {
            Fail(index, FAILED(hr) ? "ProcessOutput" : "ProcessOutput without a sample",
                 FAILED(hr) ? hr : E_UNEXPECTED);
            return true;
        }
        const bool written = Keep(index, result.Get());
        report_.writing.Add(Milliseconds(pulled, Clock::now()));
        return written;
    }

    PumpReport Take() { return std::move(report_); }

private:
    bool Keep(std::uint64_t index, IMFSample* sample)
    {
        const LockedFrame frame(sample);
        if (FAILED(frame.Result())) {
            Fail(index, "reading the output sample", frame.Result());
            return true;
        }
        ++report_.framesOut;
        // Set before writing, so the report ends with the last readable output even when storing
        // that frame fails.
        report_.lastOutput = ComPtr<IMFSample>(sample);
        if (output_.IsOpen() && !output_.Write(frame.View(), report_.writeError)) {
            report_.writeError += " (at frame " + std::to_string(index + 1) + ")";
            return false;
        }
        return true;
    }

    void Fail(std::uint64_t index, const char* step, HRESULT hr)
    {
        // Later failures only raise the count; the details kept are those of the first, numbered
        // from 1, so index 0 is reported as frame 1.
        if (report_.failed++ == 0) {
            report_.firstFailure = FrameFailure{index + 1, step, hr};
        }
    }

    IMFTransform* transform_;
    CameraSource& camera_;
    const PumpPlan& plan_;
    FrameFile& output_;
    SamplePool pool_;
    PumpReport report_;
};

}  // namespace

PumpReport PumpFrames(IMFTransform* transform, CameraSource& camera, const PumpPlan& plan,
                      FrameFile& output, ProgressLine& progress)
{
    Pump pump(transform, camera, plan, output);
    const auto started = Clock::now();
    std::uint64_t done = 0;
    int stoppedBy = 0;
    // A plan of 0 frames has no limit and runs until a stop request or a failed write. The count
    // in done includes frames that failed in the transform, but not the one whose write ended the
    // run.
    while (plan.frames == 0 || done < plan.frames) {
        stoppedBy = plan.stopRequested();
        if (stoppedBy != 0 || !pump.Frame(done)) {
            break;
        }
        progress.Update(++done);
    }
    progress.Finish(done);
    PumpReport report = pump.Take();
    report.stoppedBy = stoppedBy;
    report.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return report;
}

}  // namespace veyra::frameserver
