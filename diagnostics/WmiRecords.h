#pragma once
// What the hardware inventory keeps of each WMI class: plain values that stay
// valid after the client is gone. Fields start empty or zero and keep that
// value where WMI gives none.

#include <cstdint>
#include <string>

struct OperatingSystemInfo {
    std::u16string name;
    std::u16string buildNumber;
    std::u16string version;
    std::u16string installDate;
    std::u16string osArchitecture;
    std::u16string registeredUser;
    std::u16string serialNumber;
};

struct VideoControllerInfo {
    std::u16string name;
    std::u16string deviceID;
    std::u16string desc;
    std::u16string driverVersion;
};

struct DiskDriveInfo {
    std::u16string name;
    std::u16string deviceID;
    std::u16string serialNumber;
    std::uint64_t size = 0;  // whole GiB
};

struct BaseBoardInfo {
    std::u16string name;
    std::u16string manufacturer;
    std::u16string product;
    std::u16string version;
    std::u16string serialNumber;
};

struct BiosInfo {
    std::u16string manufacturer;
    std::u16string releaseDate;
    std::u16string serialNumber;
};

struct PhysicalMemoryInfo {
    std::u16string name;
    std::u16string manufacturer;
    std::u16string serialNumber;
    std::uint32_t speed = 0;  // MHz
    std::uint64_t size = 0;   // whole GiB
};

struct ProcessorInfo {
    std::u16string name;
    std::u16string desc;
    std::u16string manufacturer;
    std::uint32_t numberOfCores = 0;
    std::u16string processID;
    std::uint32_t threadCount = 0;
    double maxClockSpeed = 0.0;  // GHz
};
