// Applying a settings record to the process, and the settings file's reader,
// which applies the record the file holds.

#include "diagnostics/Log.h"
#include "settings/SettingsFile.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <cstdint>
#include <string>

using veyra::Severity;

namespace {

// Must keep at least kComparedVersionUnits units including the NUL, because VersionMatches indexes
// it up to that count.
constexpr char16_t kOwnVersion[] = u"1.0.0";
// The five characters and the terminating NUL; units after it are not compared.
constexpr std::size_t kComparedVersionUnits = 6;

// Stops at the first NUL or at the end of the array, so a version field that fills its whole array
// without a terminator is not read past its end.
std::u16string VersionText(const DmftSettings& settings)
{
    const std::size_t capacity = std::size(settings.ustrDMFTVersion);
    std::size_t length = 0;
    while (length < capacity && settings.ustrDMFTVersion[length] != u'\0') {
        ++length;
    }
    return std::u16string(settings.ustrDMFTVersion, length);
}

// Comparing the NUL as the sixth unit rules out longer versions that merely begin alike: "1.0.01"
// differs at index 5, where kOwnVersion has its terminator.
bool VersionMatches(const DmftSettings& settings)
{
    for (std::size_t i = 0; i < kComparedVersionUnits; ++i) {
        if (settings.ustrDMFTVersion[i] != kOwnVersion[i]) {
            return false;
        }
    }
    return true;
}

// previousSuperResolution is the switch as it arrived in the new record, before UpscaleActive was
// merged in; it is not the value from the record applied earlier. Logging both shows whether the
// merge changed it.
void LogAppliedSettings(const DmftSettings& s, std::uint32_t previousSuperResolution)
{
    const struct {
        const char* label;
        std::uint32_t value;
    } rows[] = {
        {"ulAutoFraming_Switch_Default:", s.ulAutoFraming_Switch_Default},
        {"ulAutoFraming_Switch_Status:", s.ulAutoFraming_Switch_Status},
        {"ulAutoFraming_PartOfBody_Default:", s.ulAutoFraming_PartOfBody_Default},
        {"ulAutoFraming_PartOfBody_Status:", s.ulAutoFraming_PartOfBody_Status},
        {"ulAutoFraming_AllowMultiplePeople_Default:", s.ulAutoFraming_AllowMultiplePeople_Default},
        {"ulAutoFraming_AllowMultiplePeople_Status:", s.ulAutoFraming_AllowMultiplePeople_Status},
        {"ulSuperResolution_Switch_Default:", s.ulSuperResolution_Switch_Default},
        {"previousSuperResolution_switch_status:", previousSuperResolution},
        {"ulSuperResolution_Switch_Status:", s.ulSuperResolution_Switch_Status},
        {"ulAutoScene_Switch_Default:", s.ulAutoScene_Switch_Default},
        {"ulAutoScene_Switch_Status:", s.ulAutoScene_Switch_Status},
        {"ulAutoScene_BacklightWDR_Default:", s.ulAutoScene_BacklightWDR_Default},
        {"ulAutoScene_BacklightWDR_Status:", s.ulAutoScene_BacklightWDR_Status},
        {"ulAutoScene_LowlightImprovement_Default:", s.ulAutoScene_LowlightImprovement_Default},
        {"ulAutoScene_LowlightImprovement_Status:", s.ulAutoScene_LowlightImprovement_Status},
        {"ulRotate_Default:", s.ulRotate_Default},
        {"ulRotate_Status:", s.ulRotate_Status},
        {"ulDebug_Default:", s.ulDebug_Default},
        {"ulDebug_Status:", s.ulDebug_Status},
    };

    VEYRA_LOG(Severity::Info) << " Settings==========";
    VEYRA_LOG(Severity::Info) << "ulMajorVersion:" << s.ulMajorVersion;
    VEYRA_LOG(Severity::Info) << "ulMinorVersion:" << s.ulMinorVersion;
    VEYRA_LOG(Severity::Info) << "ustrDMFTVersion:" << VersionText(s);
    for (const auto& row : rows) {
        VEYRA_LOG(Severity::Info) << row.label << row.value;
    }
    VEYRA_LOG(Severity::Info) << " Settings==========";
}

}  // namespace

// A record of another version is dropped whole: the current settings, the effects switch and
// SettingsChanged all stay as they were. The parameter is a copy, so the merge below does not
// reach the caller's record.
void CMft0::SetSettingsFromStructure(DmftSettings settings)
{
    if (!VersionMatches(settings)) {
        VEYRA_LOG(Severity::Error) << " DMFT version doesn't match, self version:" << kOwnVersion
                                   << ", client:" << VersionText(settings);
        return;
    }

    // The image-scaling plug-in must run while the upscaled output is served,
    // whatever the user chose.
    const std::uint32_t previousSuperResolution = settings.ulSuperResolution_Switch_Status;
    // A user's 0 becomes 1 while UpscaleActive is 1, and stays 0 while it is 0.
    settings.ulSuperResolution_Switch_Status = previousSuperResolution | UpscaleActive.load();

    // The old value must be saved before the switch is overwritten, since GetOutputStreamInfo
    // compares the two to report a change. If effects were already on, both are 1 and nothing is
    // reported.
    PrevEnableEffects = EnableEffects.load();
    EnableEffects = 1;
    VEYRA_LOG(Severity::Info) << " EnableEffects:" << (EnableEffects != 0 ? "True" : "False");

    CurrentSettings.store(settings);

    // Asked first so that the many rows are not put together when the log would discard them.
    if (veyra::LogAdmits(Severity::Info)) {
        LogAppliedSettings(CurrentSettings.load(), previousSuperResolution);
    }

    // Last: the frame path re-reads the record when it sees this flag, so the
    // flag must not be visible before the record.
    SettingsChanged = 1;
}

// An existing file supplies the record; otherwise the record as constructed is written out, which
// leaves a file for the next run.
void CMft0::LoadSettingsFile()
{
    DmftSettings settings;
    const std::string path = GetSettingsFilePath();
    SettingsFilePath = path;
    VEYRA_LOG(Severity::Info) << "Settings Path:" << path;

    if (SettingsFileExists(path)) {
        ReadSettingsFile(path, settings);
    } else {
        WriteSettingsFile(path, &settings);
    }
    // Both branches end here, so a record read from the file must pass the same version check as
    // one from a client.
    SetSettingsFromStructure(settings);
}
