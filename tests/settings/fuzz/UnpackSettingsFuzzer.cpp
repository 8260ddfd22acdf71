// libFuzzer target for unpackSettings: any text, accepted or refused, must
// leave a record that the JSON form's rules allow, and no exception may leave.
// Inputs of a whole record's size are also packed, so that every record's text
// reads back.

#include "diagnostics/ProcessLogger.h"
#include "settings/SettingsJson.h"
#include "veyra/DmftSettings.h"

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Formats every record as the log file would, then drops it: the error
// records carry the fuzzed text, so their formatting is exercised too.
class DiscardingSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
    }
    void flush_() override {}
};

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "unpackSettings broke a rule: %s\n", what);
        std::abort();
    }
}

// A record whose fields differ from each other and from every value a text can give.
DmftSettings Marked()
{
    DmftSettings s;
    std::uint32_t words[sizeof(DmftSettings) / 4];
    std::memcpy(words, &s, sizeof(s));
    for (std::size_t i = 0; i < std::size(words); ++i) {
        if (i < 2 || i >= 10) {
            words[i] = 0xA5A50000u + static_cast<std::uint32_t>(i);
        }
    }
    std::memcpy(&s, words, sizeof(s));
    return s;
}

// Everything but the nine Status fields.
bool SameHeaderAndDefaults(const DmftSettings& a, const DmftSettings& b)
{
    return std::memcmp(&a, &b, 40) == 0 &&
           a.ulAutoFraming_Switch_Default == b.ulAutoFraming_Switch_Default &&
           a.ulAutoFraming_PartOfBody_Default == b.ulAutoFraming_PartOfBody_Default &&
           a.ulAutoFraming_AllowMultiplePeople_Default ==
               b.ulAutoFraming_AllowMultiplePeople_Default &&
           a.ulSuperResolution_Switch_Default == b.ulSuperResolution_Switch_Default &&
           a.ulAutoScene_Switch_Default == b.ulAutoScene_Switch_Default &&
           a.ulAutoScene_BacklightWDR_Default == b.ulAutoScene_BacklightWDR_Default &&
           a.ulAutoScene_LowlightImprovement_Default == b.ulAutoScene_LowlightImprovement_Default &&
           a.ulRotate_Default == b.ulRotate_Default && a.ulDebug_Default == b.ulDebug_Default;
}

// A switch keeps its value when its section is absent, else reads as 0 or 1.
bool SwitchRead(std::uint32_t after, std::uint32_t before)
{
    return after == before || after == 0 || after == 1;
}

bool SwitchesRead(const DmftSettings& a, const DmftSettings& b)
{
    return SwitchRead(a.ulAutoFraming_Switch_Status, b.ulAutoFraming_Switch_Status) &&
           SwitchRead(a.ulAutoFraming_AllowMultiplePeople_Status,
                      b.ulAutoFraming_AllowMultiplePeople_Status) &&
           SwitchRead(a.ulSuperResolution_Switch_Status, b.ulSuperResolution_Switch_Status) &&
           SwitchRead(a.ulAutoScene_Switch_Status, b.ulAutoScene_Switch_Status) &&
           SwitchRead(a.ulAutoScene_LowlightImprovement_Status,
                      b.ulAutoScene_LowlightImprovement_Status);
}

// What the text of `source` must give back: switches as 0 or 1 (the backlight
// row too, which goes out as a boolean), numbers unchanged.
bool ReadsBackAs(const DmftSettings& read, const DmftSettings& source)
{
    const auto bit = [](std::uint32_t value) { return value != 0 ? 1u : 0u; };
    return read.ulAutoFraming_Switch_Status == bit(source.ulAutoFraming_Switch_Status) &&
           read.ulAutoFraming_PartOfBody_Status == source.ulAutoFraming_PartOfBody_Status &&
           read.ulAutoFraming_AllowMultiplePeople_Status ==
               bit(source.ulAutoFraming_AllowMultiplePeople_Status) &&
           read.ulSuperResolution_Switch_Status == bit(source.ulSuperResolution_Switch_Status) &&
           read.ulAutoScene_Switch_Status == bit(source.ulAutoScene_Switch_Status) &&
           read.ulAutoScene_BacklightWDR_Status == bit(source.ulAutoScene_BacklightWDR_Status) &&
           read.ulAutoScene_LowlightImprovement_Status ==
               bit(source.ulAutoScene_LowlightImprovement_Status) &&
           read.ulRotate_Status == source.ulRotate_Status &&
           read.ulDebug_Status == source.ulDebug_Status;
}

void CheckPackedRecordReadsBack(const DmftSettings& source)
{
    std::string text;
    packSettings(source, text);
    DmftSettings read = Marked();
    Require(unpackSettings(text, read), "the text of a record is refused");
    Require(ReadsBackAs(read, source), "the text of a record reads back other statuses");
    Require(SameHeaderAndDefaults(read, Marked()), "reading wrote the header or a default");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    veyra::InstallLogger({std::make_shared<DiscardingSink>()}, veyra::Severity::Debug);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string json(reinterpret_cast<const char*>(data), size);
    const DmftSettings before = Marked();
    DmftSettings settings = before;
    if (unpackSettings(json, settings)) {
        Require(SameHeaderAndDefaults(settings, before),
                "an accepted text wrote a non-status field");
        Require(SwitchesRead(settings, before), "a switch read as neither 0 nor 1");
        CheckPackedRecordReadsBack(settings);
    } else {
        Require(std::memcmp(&settings, &before, sizeof(settings)) == 0,
                "a refused text changed the record");
    }

    if (size == sizeof(DmftSettings)) {
        DmftSettings record;
        std::memcpy(&record, data, sizeof(record));
        CheckPackedRecordReadsBack(record);
    }
    return 0;
}
