// The sample flow: ProcessInput holds one camera sample, ProcessOutput turns it
// into the output sample and measures the stages of the previous frame.

#include "diagnostics/ResultLog.h"
#include "platform/mf/MfApi.h"
#include "transform/FirstCallsLog.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// Shared by every CMft0 object in the process, so the count handed to VEYRA_LOG_FIRST_CALLS runs
// across instances.
std::atomic<std::int32_t> processInputCalls{0};
std::atomic<std::int32_t> processOutputCalls{0};

double NanosecondsToMilliseconds(std::int64_t nanoseconds)
{
    // The cast comes before the division so that fractions survive: 33500000 ns gives 33.5, where
    // integer division would give 33.
    return static_cast<double>(nanoseconds) / 1000000.0;
}

// The statistic's value text, "%.2lf, %.2lf(%lld)". Written with to_chars,
// which rounds exactly as printf does, because this runs on every frame and
// printf's double formatting costs more than the rest of the call. The buffer
// holds the longest fixed-point double twice.
std::string StatisticText(double duration, double maximum, std::uint64_t maximumFrame)
{
    // The longest value takes 313 characters (sign, 309 digits, point, two decimals), so two of
    // them and the separator need 628.
    char text[768];
    char* const end = text + sizeof(text);
    char* cursor = std::to_chars(text, end, duration, std::chars_format::fixed, 2).ptr;
    cursor = std::copy_n(", ", 2, cursor);
    cursor = std::to_chars(cursor, end, maximum, std::chars_format::fixed, 2).ptr;
    // to_chars writes no terminating NUL, so the string is built from the range up to the cursor.
    // With 12.5, 40.25 and frame 7 the result is "12.50, 40.25(7)".
    std::string result(text, cursor);
    result += '(';
    result += std::to_string(static_cast<long long>(maximumFrame));
    result += ')';
    return result;
}

}  // namespace

// The object has a single slot, m_pSample, which this method fills and ProcessOutput or a flush
// empties. It keeps the caller's sample itself and copies no pixels, so later in-place processing
// changes the camera's own buffer.
HRESULT CMft0::ProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags)
{
    HRESULT hr = S_OK;
    {
        const CriticalSectionLock lock(m_critSec);
        if (pSample == nullptr) {
            hr = VEYRA_REPORT_FAILURE(E_OUTOFMEMORY);
        } else if (dwFlags != 0) {
            hr = VEYRA_REPORT_FAILURE(E_FAIL);
        } else if (dwInputStreamID != 0) {
            hr = VEYRA_REPORT_FAILURE(MF_E_INVALIDSTREAMNUMBER);
        } else if (!m_pInputType || !m_pOutputType) {
            hr = VEYRA_REPORT_FAILURE(MF_E_NOTACCEPTING);
        } else if (m_pSample) {
            // The slot is still occupied: the new sample is refused and the held one stays until
            // ProcessOutput takes it.
            hr = VEYRA_REPORT_FAILURE(MF_E_NOTACCEPTING);
        } else {
            DWORD bufferCount = 0;
            hr = pSample->GetBufferCount(&bufferCount);
            if (FAILED(hr)) {
                hr = VEYRA_REPORT_FAILURE(hr);
            } else if (bufferCount == 0) {
                // Exactly one buffer is required, as the flags from GetInputStreamInfo announce.
                hr = VEYRA_REPORT_FAILURE(E_FAIL);
            } else if (bufferCount > 1) {
                hr = VEYRA_REPORT_FAILURE(MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS);
            } else {
                m_pSample = ComPtr<IMFSample>(pSample);
            }
        }
    }

    VEYRA_LOG_FIRST_CALLS(processInputCalls, hr);
    return hr;
}

HRESULT CMft0::ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                             MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus)
{
    // One load serves both flags, so they come from the same settings record even if another
    // thread stores a new one meanwhile.
    const std::uint32_t debug = CurrentSettings.load().ulDebug_Status;
    m_frameRecord.mirror = (debug & kDebugMirror) != 0;
    m_frameRecord.showOverlay = (debug & kDebugShowOverlay) != 0;
    m_frameRecord.overlayItems.clear();

    // The first call has no earlier frame whose time stamps could be measured.
    if (m_frameRecord.frameCount != 0) {
        AddStageStatistics();
    }

    // This must follow AddStageStatistics, which still needs the previous start time. It is taken
    // before the lock, so "Frame Dur" includes any wait for m_critSec.
    m_tsProcessStart = SteadyNowNs();
    // Counts calls, including those that fail or find no sample held.
    m_frameRecord.frameCount += 1;

    HRESULT hr = S_OK;
    {
        const CriticalSectionLock lock(m_critSec);
        // __PRETTY_FUNCTION__ is expanded here so that failures inside DeliverOutput carry this
        // method's name.
        hr = DeliverOutput(__PRETTY_FUNCTION__, dwFlags, cOutputBufferCount, pOutputSamples,
                           pdwStatus);
        // Whatever the outcome, the held frame is done with: a sample never
        // outlives the next ProcessOutput.
        m_pSample.Reset();
    }

    m_tsProcessEnd = SteadyNowNs();
    VEYRA_LOG_FIRST_CALLS(processOutputCalls, hr);
    return hr;
}

// Its failures are ProcessOutput's, and are reported under that name.
HRESULT CMft0::DeliverOutput(const char* processOutput, DWORD dwFlags, DWORD cOutputBufferCount,
                             MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus)
{
    if (dwFlags != 0) {
        return VEYRA_REPORT_FAILURE_AS(E_FAIL, processOutput);
    }
    if (pOutputSamples == nullptr) {
        return VEYRA_REPORT_FAILURE_AS(E_OUTOFMEMORY, processOutput);
    }
    if (pdwStatus == nullptr) {
        return VEYRA_REPORT_FAILURE_AS(E_OUTOFMEMORY, processOutput);
    }
    if (cOutputBufferCount == 0) {
        return VEYRA_REPORT_FAILURE_AS(E_FAIL, processOutput);
    }
    // The normal answer when no input is waiting, so it is returned without a failure report.
    if (!m_pSample) {
        return MF_E_TRANSFORM_NEED_MORE_INPUT;
    }

    // Only the first element is used, even when the caller passes more.
    MFT_OUTPUT_DATA_BUFFER& output = pOutputSamples[0];
    if (EnableEffects == 0) {
        // Pass-through: the camera's own sample goes on untouched.
        m_pSample.CopyTo(&output.pSample);
        output.dwStatus = 0;
        *pdwStatus = 0;
        return S_OK;
    }

    ComPtr<IMFMediaBuffer> inputBuffer;
    // A held sample has just one buffer, so this returns that buffer and does not merge several
    // into a new one.
    HRESULT hr = m_pSample->ConvertToContiguousBuffer(inputBuffer.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE_AS(hr, processOutput);
    }
    ComPtr<IMFSample> outputSample;
    hr = MFCreateSample(outputSample.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE_AS(hr, processOutput);
    }
    // The frame server supplies no sample (the transform provides them), so the
    // frame is normally processed in the camera's own buffer.
    IMFSample* outputSource = output.pSample != nullptr ? output.pSample : m_pSample.Get();
    // Without a caller's sample this is the same buffer as inputBuffer, so OnProcessOutput must be
    // able to read and write one block of memory.
    ComPtr<IMFMediaBuffer> outputBuffer;
    hr = outputSource->ConvertToContiguousBuffer(outputBuffer.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE_AS(hr, processOutput);
    }
    outputSample->AddBuffer(outputBuffer.Get());

    hr = OnProcessOutput(inputBuffer.Get(), outputBuffer.Get());
    if (FAILED(hr)) {
        return VEYRA_REPORT_FAILURE_AS(hr, processOutput);
    }

    // The sample is handed over only after processing succeeded; if OnProcessOutput fails,
    // output.pSample keeps the value the caller gave it.
    outputSample.CopyTo(&output.pSample);
    output.dwStatus = 0;
    *pdwStatus = 0;

    LONGLONG duration = 0;
    // The new sample starts without timing, so duration and time are carried over from the
    // camera's sample. A missing value is no error: the output then goes without it as well.
    if (SUCCEEDED(m_pSample->GetSampleDuration(&duration))) {
        hr = outputSample->SetSampleDuration(duration);
        if (FAILED(hr)) {
            return VEYRA_REPORT_FAILURE_AS(hr, processOutput);
        }
    }
    LONGLONG time = 0;
    if (SUCCEEDED(m_pSample->GetSampleTime(&time))) {
        hr = outputSample->SetSampleTime(time);
        if (FAILED(hr)) {
            return VEYRA_REPORT_FAILURE_AS(hr, processOutput);
        }
    }
    return S_OK;
}

// Turns the stored time stamps into one overlay line per stage. With start 0, decoded 4,
// transformed 29, encoded 33 and end 34 ms, the lines show 34, 4, 25 and 4 ms; the frame (over 33)
// and the transform (over 20) are marked as alarms.
void CMft0::AddStageStatistics()
{
    struct StageStatistic {
        const char* name;
        double duration;
        double threshold;
        // References to the object's members, so a new maximum outlasts this local table.
        double& maximum;
        std::uint64_t& maximumFrame;
    };
    StageStatistic statistics[] = {
        {"Frame Dur", NanosecondsToMilliseconds(m_tsProcessEnd - m_tsProcessStart), 33.0,
         m_maxFrameDur, m_maxFrameDurFrame},
        {"Before transform Dur", NanosecondsToMilliseconds(m_tsDecoded - m_tsProcessStart), 10.0,
         m_maxBeforeTransformDur, m_maxBeforeTransformDurFrame},
        {"Transform Dur", NanosecondsToMilliseconds(m_tsTransformed - m_tsDecoded), 20.0,
         m_maxTransformDur, m_maxTransformDurFrame},
        {"Compress Dur", NanosecondsToMilliseconds(m_tsEncoded - m_tsTransformed), 10.0,
         m_maxCompressDur, m_maxCompressDurFrame},
    };

    // frameCount is still the number of the previous call here.
    for (StageStatistic& statistic : statistics) {
        // Strictly greater, so when two frames tie the earlier one keeps the record.
        if (statistic.duration > statistic.maximum) {
            statistic.maximum = statistic.duration;
            statistic.maximumFrame = m_frameRecord.frameCount;
        }
    }
    for (const StageStatistic& statistic : statistics) {
        // A duration equal to the threshold still counts as normal.
        const std::int32_t kind =
            statistic.duration > statistic.threshold ? kOverlayAlarm : kOverlayNormal;
        m_frameRecord.overlayItems.emplace_back(
            statistic.name,
            StatisticText(statistic.duration, statistic.maximum, statistic.maximumFrame), kind);
    }
}
