/*
 * Holds each option as a pair of 32-bit numbers, a Default and a Status, after two version numbers
 * and a version text. The member initialisers give a new record its starting values, and copying
 * stored bytes over it replaces them all, versions included. The assertions after the struct stop
 * the build when an edit moves a field, since bytes already stored would then be read into the
 * wrong ones.
 */
#pragma once
// The settings record: 112 bytes, the same in memory, in the registry value and
// in the settings file, so its layout is checked field by field below.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct DmftSettings {
    std::uint32_t ulMajorVersion = 1;
    std::uint32_t ulMinorVersion = 1;
    // Sixteen 2-byte units, 32 bytes in all: the five characters of the initial text, then zeros.
    // wchar_t would double this on Linux, where it takes 4 bytes.
    char16_t ustrDMFTVersion[16] = u"1.0.0";
    std::uint32_t ulAutoFraming_Switch_Default = 0;
    std::uint32_t ulAutoFraming_Switch_Status = 0;
    std::uint32_t ulAutoFraming_PartOfBody_Default = 2;
    std::uint32_t ulAutoFraming_PartOfBody_Status = 2;
    std::uint32_t ulAutoFraming_AllowMultiplePeople_Default = 1;
    std::uint32_t ulAutoFraming_AllowMultiplePeople_Status = 1;
    std::uint32_t ulSuperResolution_Switch_Default = 1;
    std::uint32_t ulSuperResolution_Switch_Status = 1;
    std::uint32_t ulAutoScene_Switch_Default = 1;
    std::uint32_t ulAutoScene_Switch_Status = 1;
    std::uint32_t ulAutoScene_BacklightWDR_Default = 1;
    std::uint32_t ulAutoScene_BacklightWDR_Status = 1;
    std::uint32_t ulAutoScene_LowlightImprovement_Default = 1;
    std::uint32_t ulAutoScene_LowlightImprovement_Status = 1;
    std::uint32_t ulRotate_Default = 0;
    std::uint32_t ulRotate_Status = 0;
    std::uint32_t ulDebug_Default = 0;
    std::uint32_t ulDebug_Status = 0;
};

static_assert(std::is_standard_layout_v<DmftSettings>);
// Allows the record to be copied to and from plain bytes; a std::string member, for one, would
// break this.
static_assert(std::is_trivially_copyable_v<DmftSettings>);
// 8 bytes of version numbers, 32 of text and 18 numbers of 4 bytes: 8 + 32 + 72 = 112, with no
// padding.
static_assert(sizeof(DmftSettings) == 112);
// The size alone would not show two fields of the same type trading places; the offsets do.
static_assert(offsetof(DmftSettings, ulMajorVersion) == 0);
static_assert(offsetof(DmftSettings, ulMinorVersion) == 4);
static_assert(offsetof(DmftSettings, ustrDMFTVersion) == 8);
static_assert(offsetof(DmftSettings, ulAutoFraming_Switch_Default) == 40);
static_assert(offsetof(DmftSettings, ulAutoFraming_Switch_Status) == 44);
static_assert(offsetof(DmftSettings, ulAutoFraming_PartOfBody_Default) == 48);
static_assert(offsetof(DmftSettings, ulAutoFraming_PartOfBody_Status) == 52);
static_assert(offsetof(DmftSettings, ulAutoFraming_AllowMultiplePeople_Default) == 56);
static_assert(offsetof(DmftSettings, ulAutoFraming_AllowMultiplePeople_Status) == 60);
static_assert(offsetof(DmftSettings, ulSuperResolution_Switch_Default) == 64);
static_assert(offsetof(DmftSettings, ulSuperResolution_Switch_Status) == 68);
static_assert(offsetof(DmftSettings, ulAutoScene_Switch_Default) == 72);
static_assert(offsetof(DmftSettings, ulAutoScene_Switch_Status) == 76);
static_assert(offsetof(DmftSettings, ulAutoScene_BacklightWDR_Default) == 80);
static_assert(offsetof(DmftSettings, ulAutoScene_BacklightWDR_Status) == 84);
static_assert(offsetof(DmftSettings, ulAutoScene_LowlightImprovement_Default) == 88);
static_assert(offsetof(DmftSettings, ulAutoScene_LowlightImprovement_Status) == 92);
static_assert(offsetof(DmftSettings, ulRotate_Default) == 96);
static_assert(offsetof(DmftSettings, ulRotate_Status) == 100);
static_assert(offsetof(DmftSettings, ulDebug_Default) == 104);
static_assert(offsetof(DmftSettings, ulDebug_Status) == 108);

// Bits of the Debug status.
constexpr std::uint32_t kDebugShowOverlay = 1u << 0;
// The bits combine: a status of 3 sets both, so test each with a mask, not by equality.
constexpr std::uint32_t kDebugMirror = 1u << 1;
