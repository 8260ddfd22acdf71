// The seven classes read from the machine the tests run on. What they report
// is held against the kernel's own interfaces. The test machines differ (this
// build machine is a VM without DMI or SMBIOS tables), so each check holds on
// a machine with them and on one without.

#include "tests/platform/wmi/WmiQuery.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using veyra::test::Number;
using veyra::test::Text;

class ThisMachine : public veyra::test::WmiTest {};

// A class with the variant type each of its properties must have whenever it is not null.
struct ClassProperties {
    const char16_t* className;
    std::vector<std::pair<const char16_t*, VARTYPE>> properties;
};

TEST_F(ThisMachine, EveryClassAnswersWithThePlatformsTypes)
{
    // Size and Capacity are expected as strings because WMI hands 64-bit integers to clients as
    // text; 32-bit ones such as Speed arrive as VT_I4.
    const ClassProperties classes[] = {
        {u"Win32_OperatingSystem",
         {{u"Caption", VT_BSTR},
          {u"BuildNumber", VT_BSTR},
          {u"Version", VT_BSTR},
          {u"InstallDate", VT_BSTR},
          {u"OSArchitecture", VT_BSTR},
          {u"RegisteredUser", VT_BSTR},
          {u"SerialNumber", VT_BSTR}}},
        {u"Win32_VideoController",
         {{u"Name", VT_BSTR},
          {u"PNPDeviceID", VT_BSTR},
          {u"Description", VT_BSTR},
          {u"DriverVersion", VT_BSTR}}},
        {u"Win32_DiskDrive",
         {{u"Caption", VT_BSTR},
          {u"PNPDeviceID", VT_BSTR},
          {u"SerialNumber", VT_BSTR},
          {u"Size", VT_BSTR}}},
        {u"Win32_BaseBoard",
         {{u"Name", VT_BSTR},
          {u"Manufacturer", VT_BSTR},
          {u"Product", VT_BSTR},
          {u"Version", VT_BSTR},
          {u"SerialNumber", VT_BSTR}}},
        {u"Win32_BIOS",
         {{u"Manufacturer", VT_BSTR}, {u"ReleaseDate", VT_BSTR}, {u"SerialNumber", VT_BSTR}}},
        {u"Win32_PhysicalMemory",
         {{u"Name", VT_BSTR},
          {u"Manufacturer", VT_BSTR},
          {u"SerialNumber", VT_BSTR},
          {u"Speed", VT_I4},
          {u"Capacity", VT_BSTR}}},
        {u"Win32_Processor",
         {{u"Name", VT_BSTR},
          {u"Description", VT_BSTR},
          {u"Manufacturer", VT_BSTR},
          {u"NumberOfCores", VT_I4},
          {u"ThreadCount", VT_I4},
          {u"MaxClockSpeed", VT_I4}}},
    };
    for (const ClassProperties& entry : classes) {
        // A class without objects on this machine passes with nothing checked, which keeps the
        // test valid on hosts lacking the hardware.
        for (const ComPtr<IWbemClassObject>& object : Objects(entry.className)) {
            for (const auto& [property, type] : entry.properties) {
                VARIANT value;
                VariantInit(&value);
                // A property the machine has no value for must still be found: Get succeeds and
                // gives VT_NULL, whereas WBEM_E_NOT_FOUND would mean the class lacks the name.
                ASSERT_EQ(object->Get(property, 0, &value, nullptr, nullptr), WBEM_S_NO_ERROR);
                EXPECT_TRUE(value.vt == type || value.vt == VT_NULL) << value.vt;
                // Frees the BSTR the variant owns before the next round declares a new one.
                VariantClear(&value);
            }
        }
    }
}

TEST_F(ThisMachine, OperatingSystemIsTheRunningKernel)
{
    const auto systems = Objects(u"Win32_OperatingSystem");
    ASSERT_EQ(systems.size(), 1u);
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The names cross over: Version is the kernel's release (such as "6.1.0-18-amd64"), while
    // BuildNumber is what uname calls the version, the "#1 SMP ..." text.
    EXPECT_EQ(Text(systems[0].Get(), u"Version"), names.release);
    EXPECT_EQ(Text(systems[0].Get(), u"BuildNumber"), names.version);
    EXPECT_EQ(Text(systems[0].Get(), u"OSArchitecture"), names.machine);
    // Only the presence of a caption is compared, since its text differs by distribution. Either
    // of the two files is enough to give one.
    EXPECT_EQ(Text(systems[0].Get(), u"Caption").has_value(),
              std::filesystem::exists("/etc/os-release") ||
                  std::filesystem::exists("/usr/lib/os-release"));
}

// "cpu cores" of each "physical id" in /proc/cpuinfo, where the architecture
// writes them (x86 does).
std::map<int, int> CoresByPackage()
{
    std::ifstream info("/proc/cpuinfo");
    std::map<int, int> cores;
    std::string line;
    // Stays -1 until the first "physical id", so a core count with no package before it is
    // ignored.
    int package = -1;
    while (std::getline(info, line)) {
        // On a line without a colon find gives npos, and npos + 1 wraps to 0, so substr takes the
        // whole line instead of throwing.
        std::istringstream fields(line.substr(line.find(':') + 1));
        if (line.starts_with("physical id")) {
            fields >> package;
        } else if (line.starts_with("cpu cores") && package >= 0) {
            // Each logical CPU repeats its package's count, so this overwrites rather than adds:
            // eight CPUs of package 0 that each say 4 leave cores[0] at 4.
            fields >> cores[package];
        }
    }
    return cores;
}

TEST_F(ThisMachine, ProcessorsCountTheKernelsCoresAndThreads)
{
    const auto processors = Objects(u"Win32_Processor");
    ASSERT_FALSE(processors.empty());
    long threads = 0;
    std::vector<int> cores;
    for (const auto& processor : processors) {
        // Threads are summed over the packages because sysconf counts the online CPUs of the whole
        // machine. A null count adds 0 and so makes the comparison fail.
        threads += Number(processor.Get(), u"ThreadCount").value_or(0);
        cores.push_back(Number(processor.Get(), u"NumberOfCores").value_or(0));
    }
    EXPECT_EQ(threads, sysconf(_SC_NPROCESSORS_ONLN));
    const std::map<int, int> reported = CoresByPackage();
    // Where cpuinfo names no packages there is nothing to compare the cores with, and only the
    // thread total is checked.
    if (!reported.empty()) {
        std::vector<int> expected;
        // The map runs in ascending package id, so the comparison also requires the processors to
        // be enumerated in that order.
        for (const auto& [package, count] : reported) {
            expected.push_back(count);
        }
        EXPECT_EQ(cores, expected);
    }
}

// Whole-disk sizes from /proc/partitions, in bytes, by device name.
std::map<std::string, std::uint64_t> PartitionTableSizes()
{
    std::ifstream table("/proc/partitions");
    std::map<std::string, std::uint64_t> sizes;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        unsigned major = 0;
        unsigned minor = 0;
        std::uint64_t kibibytes = 0;
        std::string name;
        // The heading and the blank line below it do not parse as three numbers and a name, so
        // they drop out here. A row "8 0 1048576 sda" gives sizes["sda"] = 1048576 * 1024 =
        // 1073741824.
        if (fields >> major >> minor >> kibibytes >> name) {
            sizes[name] = kibibytes * 1024;
        }
    }
    return sizes;
}

TEST_F(ThisMachine, EachDiskHasTheSizeTheKernelReports)
{
    const std::map<std::string, std::uint64_t> sizes = PartitionTableSizes();
    std::size_t hardwareDisks = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block")) {
        // A disk that is not SCSI may have no type file. The string then stays empty, which
        // differs from "5", and the disk still counts.
        std::ifstream type(entry.path() / "device" / "type");
        std::string scsiType;
        type >> scsiType;
        // Loop devices and the like have no device entry and are left out; type 5 is an optical
        // drive.
        if (std::filesystem::exists(entry.path() / "device") && scsiType != "5") {
            ++hardwareDisks;
        }
    }
    const auto disks = Objects(u"Win32_DiskDrive");
    EXPECT_EQ(disks.size(), hardwareDisks);
    for (const auto& disk : disks) {
        const std::string path = Text(disk.Get(), u"PNPDeviceID").value_or("");
        // The device name is the last part of the path: "/block/sda" gives "sda".
        const std::string name = path.substr(path.rfind('/') + 1);
        // Stops the test here, since at() below would throw for a name that is not in the table.
        ASSERT_TRUE(sizes.contains(name)) << path;
        const std::optional<std::string> size = Text(disk.Get(), u"Size");
        // The kernel reports 0 for a drive without a medium. The class must then leave Size null
        // rather than say "0".
        if (sizes.at(name) == 0) {
            EXPECT_EQ(size, std::nullopt) << name;
        } else {
            EXPECT_EQ(size, std::to_string(sizes.at(name))) << name;
        }
    }
}

TEST_F(ThisMachine, BoardAndBiosExistWhereTheFirmwareHasDmi)
{
    const bool dmi = std::filesystem::exists("/sys/class/dmi/id");
    const auto boards = Objects(u"Win32_BaseBoard");
    const auto bioses = Objects(u"Win32_BIOS");
    // One object each where the DMI folder exists and none elsewhere, never an object made only of
    // nulls on a machine without the tables.
    EXPECT_EQ(boards.size(), dmi ? 1u : 0u);
    EXPECT_EQ(bioses.size(), dmi ? 1u : 0u);
    if (dmi) {
        EXPECT_EQ(Text(boards[0].Get(), u"Name"), "Base Board");
    }
}

// The total the kernel manages, in bytes.
std::uint64_t MemTotal()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kibibytes = 0;
    // Relies on MemTotal being the first line of /proc/meminfo: the key, then the number, with the
    // unit left unread.
    info >> key >> kibibytes;
    return kibibytes * 1024;
}

TEST_F(ThisMachine, MemoryModulesHoldWhatTheKernelManages)
{
    bool readableRecords = false;
    // With an error code a missing or forbidden folder ends the loop instead of throwing, and
    // readableRecords stays false.
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/sys/firmware/dmi/entries", error), end;
         !error && entry != end; entry.increment(error)) {
        // Records of type 17, the memory devices, are in folders named "17-<n>". Opening raw tests
        // the permission as well, because the records may exist and yet be closed to the user
        // running the tests.
        readableRecords =
            readableRecords || (entry->path().filename().string().starts_with("17-") &&
                                std::ifstream(entry->path() / "raw").good());
    }
    const auto modules = Objects(u"Win32_PhysicalMemory");
    if (!readableRecords) {
        EXPECT_TRUE(modules.empty());
        return;
    }
    std::uint64_t total = 0;
    for (const auto& module : modules) {
        // A module of unknown size counts as 0.
        total += std::stoull(Text(module.Get(), u"Capacity").value_or("0"));
    }
    // The firmware and the kernel keep part of the installed memory for themselves.
    EXPECT_GE(total, MemTotal());
    // A loose upper bound that catches a wrong unit: 16 GiB of modules with 15 GiB managed passes,
    // as 8 <= 15, but a total 1024 times too large does not.
    EXPECT_LE(total / 2, MemTotal());
}

TEST_F(ThisMachine, VideoControllersAreTheDisplayDevicesOnThePciBus)
{
    std::size_t displays = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/sys/bus/pci/devices", error), end;
         !error && entry != end; entry.increment(error)) {
        std::ifstream classFile(entry->path() / "class");
        std::string code;
        classFile >> code;
        // The class file holds text such as "0x030000". Its first two digits are the PCI base
        // class, and 03 is display, so VGA and 3D controllers both count.
        displays += code.starts_with("0x03") ? 1 : 0;
    }
    EXPECT_EQ(Objects(u"Win32_VideoController").size(), displays);
}

}  // namespace
