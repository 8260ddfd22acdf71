/*
 * Turns a media type into one debug record: printlog_mediatype reads the attributes into a summary
 * on the stack, gives both GUIDs readable text through get_guid_name and picks the form of the
 * record by the major type. Reading stops with a warning at the first attribute that fails, yet
 * the debug record is still written from what the summary holds by then. Nothing is shared between
 * calls.
 */
#include "diagnostics/MediaTypeLog.h"

#include "diagnostics/Log.h"
#include "platform/mf/Guids.h"

#include <cstdio>
#include <cstring>

using veyra::Severity;

namespace {

struct NamedSubtype {
    const GUID& guid;
    const char* name;
};

constexpr NamedSubtype kNamedSubtypes[] = {
    {MFVideoFormat_RGB24, "MFVideoFormat_RGB24"}, {MFVideoFormat_YUY2, "MFVideoFormat_YUY2"},
    {MFVideoFormat_NV12, "MFVideoFormat_NV12"},   {MFVideoFormat_I420, "MFVideoFormat_I420"},
    {MFVideoFormat_MJPG, "MFVideoFormat_MJPG"},
};

// Room for the 36-character GUID text; longer names would be cut here.
constexpr std::size_t kNameBound = 40;

struct MediaTypeSummary {
    // Stays GUID_NULL when it cannot be read, which sends the record to the non-video form.
    GUID majorType = GUID_NULL;
    GUID subtype{};
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 framesPerSecond = 0;
    char majorTypeName[128] = {};
    char subtypeName[128] = {};
};

}  // namespace

void get_guid_name(char (&buffer)[128], const GUID& guid)
{
    std::memset(buffer, 0, sizeof buffer);
    for (const NamedSubtype& named : kNamedSubtypes) {
        if (named.guid == guid) {
            std::snprintf(buffer, kNameBound, "%s", named.name);
            return;
        }
    }
    // The first two bytes of Data4 make the fourth group and the other six the fifth. That gives
    // 32 digits and four hyphens, which fit in kNameBound with the terminator.
    std::snprintf(buffer, kNameBound, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

void printlog_mediatype(const char* prefix, IMFMediaType* mediaType)
{
    // Logging a type must cost nothing while its record would be dropped anyway.
    if (!veyra::LogAdmits(Severity::Debug)) {
        return;
    }
    // Comes after the admission test, so this warning too appears only while debug records are
    // admitted.
    if (mediaType == nullptr) {
        VEYRA_LOG(Severity::Warning) << "pMediaType=[NULL]";
        return;
    }
    MediaTypeSummary summary;
    // Reads in the order the record lists the values and stops at the first failure,
    // leaving the names empty and the numbers as far as they were read. A lambda, so that
    // its warnings name this function.
    const auto read = [mediaType, &summary] {
        if (FAILED(mediaType->GetGUID(MF_MT_MAJOR_TYPE, &summary.majorType))) {
            VEYRA_LOG(Severity::Warning) << "Failed to GetGUID() MF_MT_MAJOR_TYPE";
            return;
        }
        if (FAILED(mediaType->GetGUID(MF_MT_SUBTYPE, &summary.subtype))) {
            VEYRA_LOG(Severity::Warning) << "Failed to GetGUID() MF_MT_SUBTYPE";
            return;
        }
        if (FAILED(
                MFGetAttributeSize(mediaType, MF_MT_FRAME_SIZE, &summary.width, &summary.height))) {
            VEYRA_LOG(Severity::Warning) << "Failed to MFGetAttributeSize() MF_MT_FRAME_SIZE";
            return;
        }
        UINT32 numerator = 0;
        UINT32 denominator = 0;
        if (FAILED(MFGetAttributeRatio(mediaType, MF_MT_FRAME_RATE, &numerator, &denominator))) {
            VEYRA_LOG(Severity::Warning) << "Failed to MFGetAttributeRatio() MF_MT_FRAME_RATE";
            return;
        }
        // Whole frames only: 30000/1001 gives 29. A zero denominator is caught first, because
        // dividing by it would be undefined.
        summary.framesPerSecond = denominator == 0 ? 0 : numerator / denominator;
        // Both names are filled in last. A video type that lacks only its frame rate is therefore
        // logged with its width and height, but with FPS=[0] and an empty subtype.
        get_guid_name(summary.majorTypeName, summary.majorType);
        get_guid_name(summary.subtypeName, summary.subtype);
    };
    read();
    if (summary.majorType == MFMediaType_Video) {
        VEYRA_LOG(Severity::Debug)
            << prefix << ":: subtype=[" << summary.subtypeName << "] W=[" << summary.width
            << "] H=[" << summary.height << "] FPS=[" << summary.framesPerSecond << "]";
    } else {
        VEYRA_LOG(Severity::Debug) << prefix << ":: mayjortype=[" << summary.majorTypeName
                                   << "] subtype=[" << summary.subtypeName << "]";
    }
}
