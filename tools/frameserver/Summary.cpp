/*
 * Prints the report of a finished run as text, from the stream format and frame counts through the
 * settings and stage timings to the overall rate. PrintSummary fixes the order and leaves the
 * settings advice and the table rows to two helpers. It only formats what the pump report and the
 * settings query already gathered, and lines for a failure or a stop appear only when there was
 * one.
 */
#include "tools/frameserver/Summary.h"

#include "tools/frameserver/HResultText.h"
#include "tools/frameserver/StopRequest.h"

#include <string>

namespace veyra::frameserver {

namespace {

void PrintStage(std::FILE* out, const char* name, const StageTimes& times)
{
    // Median and Max return 0 for an empty stage, so dashes keep "not measured" apart from a real
    // 0.000.
    if (times.Count() == 0) {
        std::fprintf(out, "  %-14s %10s %10s\n", name, "-", "-");
        return;
    }
    std::fprintf(out, "  %-14s %10.3f %10.3f\n", name, times.Median(), times.Max());
}

// Prints nothing when the effects are on and no overlay is drawn, as there is nothing to act on.
void PrintSettings(std::FILE* out, const SettingsInUse& settings)
{
    if (!settings.effectsOn) {
        // With a stored version of "0.9" the message says the record was made for version "0.9",
        // not 1.0.0; without version text the clause drops out.
        const std::string madeFor =
            settings.storedVersion.empty()
                ? std::string()
                : " (made for version \"" + settings.storedVersion + "\", not 1.0.0)";
        std::fprintf(out,
                     "settings: the transform did not apply the stored settings record%s, so the "
                     "effects and the overlay are off; veyra-reg delete "
                     "\"HKCU\\SOFTWARE\\Tavrel\\Veyra\\Settings\" /f restores the "
                     "defaults at the next start\n",
                     madeFor.c_str());
    } else if (settings.overlayDrawn) {
        std::fprintf(out,
                     "settings: the stored settings draw the overlay, which mirrors the frame; "
                     "--no-overlay switches it off\n");
    }
}

}  // namespace

void PrintSummary(std::FILE* out, const Options& options, const StreamFormat& format,
                  const PumpReport& report, const SettingsInUse& settings)
{
    // Output and camera sizes are printed separately because they can differ, as with 1920x1080
    // upscaled from a 1280x720 camera. The rate stays a fraction, so one such as 30000/1001 is
    // shown without rounding.
    std::fprintf(out, "%s %dx%d at %u/%u fps from the %s webcam streaming %dx%d; source: %s\n",
                 FormatName(options.format), format.output.width, format.output.height,
                 format.rateNumerator, format.rateDenominator, CameraName(options.camera),
                 format.camera.width, format.camera.height,
                 options.clip.empty() ? "the built-in scene" : options.clip.c_str());
    std::fprintf(out, "frames: %llu in, %llu out, %llu failed\n",
                 static_cast<unsigned long long>(report.framesIn),
                 static_cast<unsigned long long>(report.framesOut),
                 static_cast<unsigned long long>(report.failed));
    if (report.firstFailure) {
        // The temporary string from HResultText lives until the whole call ends, so its c_str() is
        // valid while fprintf reads it.
        std::fprintf(out, "first failure: frame %llu, %s returned %s\n",
                     static_cast<unsigned long long>(report.firstFailure->frame),
                     report.firstFailure->step.c_str(),
                     HResultText(report.firstFailure->hr).c_str());
    }
    PrintSettings(out, settings);
    std::fprintf(out, "  %-14s %10s %10s\n", "stage (ms)", "median", "max");
    PrintStage(out, "camera frame", report.camera);
    PrintStage(out, "ProcessInput", report.processInput);
    PrintStage(out, "ProcessOutput", report.processOutput);
    PrintStage(out, "writing", report.writing);
    // The number of camera timings serves as the frame count in the closing lines, separately from
    // the in, out and failed counters above.
    const std::uint64_t streamed = report.camera.Count();
    if (report.stoppedBy != 0) {
        std::fprintf(out, "stopped by %s after %llu frames\n", SignalName(report.stoppedBy),
                     static_cast<unsigned long long>(streamed));
    }
    // For example, 300 frames in 10 seconds give 30.0 fps; a run with no measured time shows 0.0
    // and avoids the division.
    std::fprintf(out, "%llu frames in %.2f s: %.1f fps\n",
                 static_cast<unsigned long long>(streamed), report.seconds,
                 report.seconds > 0.0 ? streamed / report.seconds : 0.0);
}

}  // namespace veyra::frameserver
