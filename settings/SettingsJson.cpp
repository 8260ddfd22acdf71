/*
 * Converts the settings record to JSON text and back. Packing writes version fields and, for each
 * setting, a pair of current value and default; unpacking takes only the current values, section
 * by section, into a copy that replaces the caller's record once everything was readable. Parse
 * errors and library exceptions end in the same log record and a false result.
 */
#include "settings/SettingsJson.h"

#include "diagnostics/Log.h"
#include "diagnostics/TextConversion.h"

#include <json/json.h>

#include <cstdint>
#include <iterator>
#include <memory>

using veyra::Severity;

namespace {

Json::Value Setting(Json::Value value, Json::Value defaultValue)
{
    Json::Value setting(Json::objectValue);
    setting["value"] = std::move(value);
    setting["default"] = std::move(defaultValue);
    return setting;
}

// Any nonzero status becomes true, so a status of 2 packed here comes back from unpackSettings as
// 1.
Json::Value Switch(std::uint32_t status, std::uint32_t defaultValue)
{
    return Setting(Json::Value(status != 0), Json::Value(defaultValue != 0));
}

Json::Value Number(std::uint32_t status, std::uint32_t defaultValue)
{
    return Setting(Json::Value(Json::UInt(status)), Json::Value(Json::UInt(defaultValue)));
}

// The scan is bounded by the array, so a version that fills it without a terminating zero is taken
// whole and nothing behind it is read.
std::u16string VersionText(const DmftSettings& settings)
{
    const std::size_t capacity = std::size(settings.ustrDMFTVersion);
    std::size_t length = 0;
    while (length < capacity && settings.ustrDMFTVersion[length] != u'\0') {
        ++length;
    }
    return std::u16string(settings.ustrDMFTVersion, length);
}

// The accessors below go through the non-const operator[]: a missing member
// reads as null, and a member that is neither an object nor null makes the
// library throw Json::LogicError, which unpackSettings turns into a refusal.
std::uint32_t ReadSwitch(Json::Value& setting)
{
    // A missing or null "value" reads as false, so the switch becomes 0 rather than keeping its
    // earlier state.
    return setting["value"].asBool() ? 1u : 0u;
}

std::uint32_t ReadNumber(Json::Value& setting)
{
    // Null gives 0 here too; a negative number or one above 4294967295 makes the library throw,
    // which refuses the whole text.
    return setting["value"].asUInt();
}

// An absent or null section leaves its fields alone, but a present one sets all of its fields. For
// example, an AutoFraming section holding only SwitchOn with value true sets the switch to 1 and
// resets PartOfBody and AllowMultiplePeople to 0. Looking up an absent name adds a null member to
// root, which does no harm because root is discarded afterwards.
void ReadSections(Json::Value& root, DmftSettings& s)
{
    if (Json::Value& section = root["AutoFraming"]; !section.isNull()) {
        s.ulAutoFraming_Switch_Status = ReadSwitch(section["SwitchOn"]);
        s.ulAutoFraming_PartOfBody_Status = ReadNumber(section["PartOfBody"]);
        s.ulAutoFraming_AllowMultiplePeople_Status = ReadSwitch(section["AllowMultiplePeople"]);
    }
    if (Json::Value& section = root["SuperResolution"]; !section.isNull()) {
        s.ulSuperResolution_Switch_Status = ReadSwitch(section["SwitchOn"]);
    }
    if (Json::Value& section = root["AutoScene"]; !section.isNull()) {
        s.ulAutoScene_Switch_Status = ReadSwitch(section["SwitchOn"]);
        // Written as a boolean but read as a number, so true and false come back as 1 and 0.
        s.ulAutoScene_BacklightWDR_Status = ReadNumber(section["BacklightWDR"]);
        s.ulAutoScene_LowlightImprovement_Status = ReadSwitch(section["LowlightImprovement"]);
    }
    if (Json::Value& section = root["Rotate"]; !section.isNull()) {
        // Rotate and Debug hold the value and default pair directly, without a named row in
        // between, so the section itself is passed on.
        s.ulRotate_Status = ReadNumber(section);
    }
    if (Json::Value& section = root["Debug"]; !section.isNull()) {
        s.ulDebug_Status = ReadNumber(section);
    }
}

}  // namespace

void packSettings(const DmftSettings& s, std::string& json)
{
    Json::Value root(Json::objectValue);
    root["MajorVersion"] = Json::UInt(s.ulMajorVersion);
    root["MinorVersion"] = Json::UInt(s.ulMinorVersion);
    root["DMFTVersion"] = WideToUtf8(VersionText(s));

    // The new member starts as null and turns into an object at the first assignment through the
    // reference.
    Json::Value& autoFraming = root["AutoFraming"];
    autoFraming["SwitchOn"] = Switch(s.ulAutoFraming_Switch_Status, s.ulAutoFraming_Switch_Default);
    autoFraming["PartOfBody"] =
        Number(s.ulAutoFraming_PartOfBody_Status, s.ulAutoFraming_PartOfBody_Default);
    autoFraming["AllowMultiplePeople"] = Switch(s.ulAutoFraming_AllowMultiplePeople_Status,
                                                s.ulAutoFraming_AllowMultiplePeople_Default);

    root["SuperResolution"]["SwitchOn"] =
        Switch(s.ulSuperResolution_Switch_Status, s.ulSuperResolution_Switch_Default);

    Json::Value& autoScene = root["AutoScene"];
    autoScene["SwitchOn"] = Switch(s.ulAutoScene_Switch_Status, s.ulAutoScene_Switch_Default);
    autoScene["BacklightWDR"] =
        Switch(s.ulAutoScene_BacklightWDR_Status, s.ulAutoScene_BacklightWDR_Default);
    autoScene["LowlightImprovement"] =
        Switch(s.ulAutoScene_LowlightImprovement_Status, s.ulAutoScene_LowlightImprovement_Default);

    root["Rotate"] = Number(s.ulRotate_Status, s.ulRotate_Default);
    root["Debug"] = Number(s.ulDebug_Status, s.ulDebug_Default);

    const Json::StreamWriterBuilder writer;
    json = Json::writeString(writer, root);
}

// Defaults and version fields in the text are ignored, so they keep what the caller's record held.
// A text that is just null is accepted and changes nothing.
bool unpackSettings(const std::string& json, DmftSettings& settings)
{
    // The rows are read into a copy, so that a text refused half-way changes nothing.
    DmftSettings read = settings;
    std::string errors;
    try {
        const Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        const bool parsed = reader->parse(json.data(), json.data() + json.size(), &root, &errors);
        if (parsed && errors.empty()) {
            ReadSections(root, read);
            settings = read;
            return true;
        }
    } catch (const Json::Exception& error) {
        // Deep nesting (Json::RuntimeError) and values of an unusable type
        // (Json::LogicError) arrive here instead of as a parse failure.
        errors = error.what();
    }
    VEYRA_LOG(Severity::Error) << "parseJson err:" << errors << ", json:" << json;
    return false;
}
