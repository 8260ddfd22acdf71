/*
 * Queries the machine's parts through one WMIC client and logs each as a one-line record under a
 * heading. LogHardwareInventory fetches a section, writes its heading, then streams the resulting
 * structs through the operators above it, which fix the text of each line. Each record goes out at
 * the end of its own statement, so the sections finished before a WMIC_ERROR stay in the log. The
 * caller's function text is passed to every record.
 */
#include "diagnostics/HardwareInventory.h"

#include "diagnostics/Log.h"
#include "diagnostics/WmiClient.h"
#include "platform/security/UserName.h"

#include <concepts>
#include <vector>

namespace veyra {
namespace {

// The record lines: labels and values joined with nothing between them.
LogRecord& operator<<(LogRecord& record, const OperatingSystemInfo& info)
{
    return record << "    {name:" << info.name << ",buildNumber:" << info.buildNumber
                  << ",version:" << info.version << ",installDate:" << info.installDate
                  << ",osArchitecture:" << info.osArchitecture
                  << ",registeredUser:" << info.registeredUser
                  << ",serialNumber:" << info.serialNumber << "}";
}

LogRecord& operator<<(LogRecord& record, const VideoControllerInfo& info)
{
    return record << "    {name:" << info.name << ",deviceID:" << info.deviceID
                  << ",desc:" << info.desc << ",driverVersion:" << info.driverVersion << "}";
}

LogRecord& operator<<(LogRecord& record, const DiskDriveInfo& info)
{
    // The unit is only appended, with no conversion, so size has to arrive in gigabytes: a value
    // of 512 prints as "size:512GB".
    return record << "    {name:" << info.name << ",deviceID:" << info.deviceID
                  << ",serialNumber:" << info.serialNumber << ",size:" << info.size << "GB"
                  << "}";
}

LogRecord& operator<<(LogRecord& record, const BaseBoardInfo& info)
{
    return record << "    {name:" << info.name << ",manufacturer:" << info.manufacturer
                  << ",product:" << info.product << ",version:" << info.version
                  << ",serialNumber:" << info.serialNumber << "}";
}

LogRecord& operator<<(LogRecord& record, const BiosInfo& info)
{
    return record << "    {manufacturer:" << info.manufacturer
                  << ",releaseDate:" << info.releaseDate << ",serialNumber:" << info.serialNumber
                  << "}";
}

LogRecord& operator<<(LogRecord& record, const PhysicalMemoryInfo& info)
{
    // Speed and size get their units here as plain text, so they must already be in megahertz and
    // gigabytes.
    return record << "    {name:" << info.name << ",manufacturer:" << info.manufacturer
                  << ",serialNumber:" << info.serialNumber << ",speed:" << info.speed
                  << "MHz,size:" << info.size << "GB"
                  << "}";
}

LogRecord& operator<<(LogRecord& record, const ProcessorInfo& info)
{
    // maxClockSpeed prints as a bare value, unlike the memory speed, which carries its unit.
    return record << "    {name:" << info.name << ",desc:" << info.desc
                  << ",manufacturer:" << info.manufacturer
                  << ",numberOfCores:" << info.numberOfCores << ",processID:" << info.processID
                  << ",threadCount:" << info.threadCount << ",maxClockSpeed:" << info.maxClockSpeed
                  << "}";
}

// Limits the template below to the seven inventory structs; unconstrained, it would also accept
// text and numbers and compete with LogRecord's own operators. A new struct needs an entry here
// besides its operator, or a statement that starts with it does not compile, because a temporary
// record cannot bind to LogRecord&.
template <class Info>
concept InventoryLine = std::same_as<Info, OperatingSystemInfo> ||
    std::same_as<Info, VideoControllerInfo> || std::same_as<Info, DiskDriveInfo> ||
    std::same_as<Info, BaseBoardInfo> || std::same_as<Info, BiosInfo> ||
    std::same_as<Info, PhysicalMemoryInfo> || std::same_as<Info, ProcessorInfo>;

// A line is the whole of its record, whose statement holds it as a temporary.
template <InventoryLine Info>
LogRecord& operator<<(LogRecord&& record, const Info& info)
{
    // A named rvalue reference is an lvalue, so this picks the LogRecord& operator for the struct
    // and does not call itself again. The returned reference is good until the end of the log
    // statement, when the temporary record is destroyed.
    return record << info;
}

constexpr DWORD kUserNameCharacters = 256;

}  // namespace

// The opening and closing records stand outside the try block, so a WMIC_ERROR still leaves a
// closed section in the log.
void LogHardwareInventory(const char* prettyFunction)
{
    VEYRA_LOG_AS(Severity::Info, prettyFunction) << " HardwareInfo==========";

    // A name that cannot be read stays empty.
    char16_t userName[kUserNameCharacters] = {};
    // Goes in as the buffer's capacity in characters, not bytes; GetUserNameW overwrites it with a
    // length, which is not needed because the text is zero-terminated.
    DWORD userNameSize = kUserNameCharacters;
    GetUserNameW(userName, &userNameSize);

    try {
        // Logged before the client exists, so the user's name is recorded even if creating the
        // client throws a WMIC_ERROR.
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "CurrentUser:" << userName;
        // Locals are destroyed in reverse order, so the client has to be declared ahead of all the
        // query results to outlive them.
        WMIC wmic;

        // As in every section, the query runs before its heading is logged: a query that throws
        // leaves no heading, and the error record follows the last finished section.
        const OperatingSystemInfo system = wmic.getOperatingSystem();
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "OperatingSystem:";
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << system;

        const std::vector<VideoControllerInfo> controllers = wmic.getVideoControllers();
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "VideoController:";
        // An empty list leaves the heading with no lines under it; two controllers make three
        // records, heading included.
        for (const VideoControllerInfo& controller : controllers) {
            VEYRA_LOG_AS(Severity::Info, prettyFunction) << controller;
        }

        const std::vector<DiskDriveInfo> disks = wmic.getDiskDrives();
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "DiskDrive:";
        for (const DiskDriveInfo& disk : disks) {
            VEYRA_LOG_AS(Severity::Info, prettyFunction) << disk;
        }

        // The board, like the operating system and the BIOS, comes as a single struct, so its
        // heading is followed by exactly one line.
        const BaseBoardInfo board = wmic.getBaseBoard();
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "BaseBoard:";
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << board;

        const BiosInfo bios = wmic.getBios();
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "BIOS:";
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << bios;

        const std::vector<PhysicalMemoryInfo> modules = wmic.getPhysicalMemory();
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "PhysicalMemory:";
        for (const PhysicalMemoryInfo& module : modules) {
            VEYRA_LOG_AS(Severity::Info, prettyFunction) << module;
        }

        const std::vector<ProcessorInfo> processors = wmic.getProcessors();
        VEYRA_LOG_AS(Severity::Info, prettyFunction) << "Processor:";
        for (const ProcessorInfo& processor : processors) {
            VEYRA_LOG_AS(Severity::Info, prettyFunction) << processor;
        }
        // The records go first, then the client, which ends the thread's COM use.
    } catch (const WMIC_ERROR& error) {
        // The message keeps its line end, so an empty line follows in the log file.
        VEYRA_LOG_AS(Severity::Error, prettyFunction) << error.what();
    }

    VEYRA_LOG_AS(Severity::Info, prettyFunction) << " HardwareInfo==========";
}

}  // namespace veyra
