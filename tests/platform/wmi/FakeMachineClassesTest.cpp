// The seven classes read from fake machines: a folder holding the files a
// machine would have, so that every edge case can be set up on any host.

#include "tests/platform/wmi/FakeMachine.h"
#include "tests/platform/wmi/WmiQuery.h"

#include <sys/time.h>
#include <time.h>

#include <array>
#include <regex>

namespace {

using veyra::test::Number;
using veyra::test::Text;

// Gives each test a machine folder of its own, filled with just the files that test is about, and
// reads the classes back through real queries.
class FakeMachineClasses : public veyra::test::WmiTest {
protected:
    // Runs the query and collects one property of every object in enumeration order, with null as
    // nullopt. Comparing the whole column therefore checks the number and the order of the objects
    // as well as their values.
    std::vector<std::optional<std::string>> Column(const std::u16string& className,
                                                   const char16_t* property)
    {
        std::vector<std::optional<std::string>> values;
        for (const auto& object : Objects(className)) {
            values.push_back(Text(object.Get(), property));
        }
        return values;
    }

    // New and empty for each test, and removed with the fixture, so files never carry over from
    // one test to the next.
    veyra::test::FakeMachine machine_;
};

TEST_F(FakeMachineClasses, AnEmptyMachineHasAnUnknownSystemAndNoDevices)
{
    // The operating system is always one object, even when nothing is known about it. The device
    // classes instead have an object only for hardware that is found.
    const auto systems = Objects(u"Win32_OperatingSystem");
    ASSERT_EQ(systems.size(), 1u);
    for (const char16_t* property : {u"Caption", u"BuildNumber", u"Version", u"InstallDate",
                                     u"OSArchitecture", u"RegisteredUser", u"SerialNumber"}) {
        // Unknown values are null, not empty strings.
        EXPECT_EQ(Text(systems[0].Get(), property), std::nullopt);
    }
    for (const char16_t* className :
         {u"Win32_VideoController", u"Win32_DiskDrive", u"Win32_BaseBoard", u"Win32_BIOS",
          u"Win32_PhysicalMemory", u"Win32_Processor"}) {
        EXPECT_TRUE(Objects(className).empty());
    }
}

TEST_F(FakeMachineClasses, OperatingSystemComesFromOsReleaseAndTheKernel)
{
    // PRETTY_NAME is the one used, not NAME. Its surrounding quotes go and the escaped ones inside
    // stay, so the caption reads Debian "12" (bookworm).
    machine_.Write("/etc/os-release",
                   "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian \\\"12\\\" (bookworm)\"\n");
    machine_.Write("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    machine_.Write("/proc/sys/kernel/version", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\n");
    machine_.Write("/proc/sys/kernel/arch", "x86_64\n");
    // The order of the lines must not decide: "late" (1001) stands before "owner" (1000), and
    // owner is expected. "1000x" is not a number and must not be read as 1000, while root lies
    // below the range of ordinary users.
    machine_.Write("/etc/passwd",
                   "root:x:0:0:root:/root:/bin/bash\nlate:x:1001:1001::/home/late:/bin/sh\n"
                   "broken:x:1000x:1:::\nowner:x:1000:1000:Owner:/home/owner:/bin/bash\n"
                   "nobody:x:65534:65534::/nonexistent:/usr/sbin/nologin\n");
    machine_.Folder("/var/log/installer");
    const timeval installed[2] = {{1700000000, 0}, {1700000000, 0}};
    // The install date is the modification time of this folder. It is set last, since creating
    // anything inside the folder afterwards would move it to the present.
    ASSERT_EQ(utimes((machine_.Root() / "var/log/installer").c_str(), installed), 0);

    const auto systems = Objects(u"Win32_OperatingSystem");
    ASSERT_EQ(systems.size(), 1u);
    IWbemClassObject* system = systems[0].Get();
    EXPECT_EQ(Text(system, u"Caption"), "Debian \"12\" (bookworm)");
    EXPECT_EQ(Text(system, u"Version"), "6.1.0-18-amd64");
    EXPECT_EQ(Text(system, u"BuildNumber"), "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    EXPECT_EQ(Text(system, u"OSArchitecture"), "x86_64");
    EXPECT_EQ(Text(system, u"RegisteredUser"), "owner");
    EXPECT_EQ(Text(system, u"SerialNumber"), std::nullopt);

    const std::string date = Text(system, u"InstallDate").value_or("");
    // The CIM datetime form: fourteen digits of local time, the microseconds, then the offset from
    // UTC in minutes as a sign and three digits.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{14}\.000000[+-]\d{3})"))) << date;
    std::tm local{};
    const std::time_t time = 1700000000;
    // The expected digits go through the host's own time zone, so the test holds in any zone; on a
    // UTC host they are 20231114221320.
    localtime_r(&time, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%Y%m%d%H%M%S", &local);
    EXPECT_EQ(date.substr(0, 14), expected);
}

TEST_F(FakeMachineClasses, OperatingSystemFallsBackWhereTheFormatSays)
{
    // There is no /etc/os-release here, so the copy under /usr/lib has to be read.
    machine_.Write("/usr/lib/os-release", "NAME=Plain\n");
    // The comment line is skipped, and tabs and blanks may both separate a key from its value. A
    // UID_MIN of 1001 puts "owner" with 1000 out of range, which leaves "late".
    machine_.Write("/etc/login.defs", "# people\nUID_MIN\t\t 1001\nUID_MAX 2000\n");
    machine_.Write("/etc/passwd", "owner:x:1000:1000::/:/bin/sh\nlate:x:1001:1001::/:/bin/sh\n");
    const auto systems = Objects(u"Win32_OperatingSystem");
    ASSERT_EQ(systems.size(), 1u);
    // A record without a pretty name stands for "Linux".
    EXPECT_EQ(Text(systems[0].Get(), u"Caption"), "Linux");
    EXPECT_EQ(Text(systems[0].Get(), u"RegisteredUser"), "late");
}

// A SCSI unit serial number page: page code 0x80, the length, the number.
std::string VpdPage(const std::string& serial)
{
    // The braces list single characters, so the nul bytes are kept; a plain literal would end at
    // the first one. For "  S3Z1NB0K ", 11 characters long, the header is 00 80 00 0B.
    return std::string{'\0', '\x80', '\0', static_cast<char>(serial.size())} + serial;
}

TEST_F(FakeMachineClasses, DisksCarryModelSerialAndSizeWhereTheKernelHasThem)
{
    // The model is padded with blanks, which must not reach the caption; the serial number on the
    // next line has them on both sides.
    machine_.Write("/sys/block/sda/device/model", "Disk One        \n");
    machine_.Write("/sys/block/sda/device/vpd_pg80", VpdPage("  S3Z1NB0K "));
    // Sizes are in sectors of 512 bytes: 2097151 * 512 = 1073741312. The odd count would expose
    // rounding to larger units.
    machine_.Write("/sys/block/sda/size", "2097151\n");
    machine_.Write("/sys/block/sdb/device/model", "Disk Two\n");
    // This disk keeps its serial number next to size, not in the device folder, and has no model
    // at all, so its caption is null.
    machine_.Write("/sys/block/vdc/serial", "VD-3\n");
    machine_.Write("/sys/block/vdc/size", "16777216\n");
    // The empty folder matters: a block device without one, like loop0 below, is not taken for a
    // disk.
    machine_.Folder("/sys/block/vdc/device");
    // A memory card gives its model in a file called name.
    machine_.Write("/sys/block/mmcblk0/device/name", "SD32G\n");
    machine_.Write("/sys/block/mmcblk0/device/serial", "0x1234abcd\n");
    machine_.Write("/sys/block/mmcblk0/size", "2097152\n");
    // Neither a loop device nor an optical drive is a disk drive.
    machine_.Write("/sys/block/loop0/size", "2048\n");
    machine_.Write("/sys/block/sr0/device/type", "5\n");
    machine_.Write("/sys/block/sr0/device/model", "DVD-ROM\n");

    using Values = std::vector<std::optional<std::string>>;
    // The disks come sorted by device name, although sda was written first and mmcblk0 only later.
    EXPECT_EQ(Column(u"Win32_DiskDrive", u"Caption"),
              (Values{"SD32G", "Disk One", "Disk Two", std::nullopt}));
    EXPECT_EQ(Column(u"Win32_DiskDrive", u"SerialNumber"),
              (Values{"0x1234abcd", "S3Z1NB0K", std::nullopt, "VD-3"}));
    // sdb has no size file and so gets null. For vdc, 16777216 * 512 = 8589934592.
    EXPECT_EQ(Column(u"Win32_DiskDrive", u"Size"),
              (Values{"1073741824", "1073741312", std::nullopt, "8589934592"}));
    EXPECT_EQ(Column(u"Win32_DiskDrive", u"PNPDeviceID"),
              (Values{"/block/mmcblk0", "/block/sda", "/block/sdb", "/block/vdc"}));
}

TEST_F(FakeMachineClasses, DiskWithoutAMediumHasNoSize)
{
    machine_.Write("/sys/block/sdc/device/model", "Card Reader\n");
    // A size of 0 ends as null, just like a missing file, and the drive itself is still listed.
    machine_.Write("/sys/block/sdc/size", "0\n");
    EXPECT_EQ(Column(u"Win32_DiskDrive", u"Size"),
              (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_F(FakeMachineClasses, UnreadableSourceFailsTheQuery)
{
    // A file where the folder should be cannot be listed. That is an error, unlike a missing
    // /sys/block, which simply means no disks.
    machine_.Write("/sys/block", "not a folder");
    ComPtr<IEnumWbemClassObject> enumerator;
    EXPECT_EQ(Exec(u"WQL", u"SELECT * FROM Win32_DiskDrive", &enumerator), WBEM_E_PROVIDER_FAILURE);
    EXPECT_FALSE(enumerator);
}

TEST_F(FakeMachineClasses, VideoControllersAreNamedFromThePciIdDatabase)
{
    // Vendors start at the left edge with their devices one tab in. Device classes start with "C"
    // and have their subclasses one tab in. The first class code digits after 0x pick the class,
    // the next two the subclass.
    machine_.Write("/usr/share/misc/pci.ids",
                   "1af4  Red Hat, Inc.\n\t1050  Virtio 1.0 GPU\n10de  NVIDIA Corporation\n"
                   "C 03  Display controller\n\t00  VGA compatible controller\n"
                   "\t02  3D controller\nC 02  Network controller\n");
    // Lays a device out as sysfs does: the real folder under /sys/devices and a link to it from
    // the bus. Returns the real folder, so that a driver link can be added to it.
    const auto device = [&](const std::string& address, const std::string& classCode,
                            const std::string& vendor, const std::string& product) {
        const std::string folder = "/sys/devices/pci0000:00/" + address;
        machine_.Write(folder + "/class", classCode + "\n");
        machine_.Write(folder + "/vendor", vendor + "\n");
        machine_.Write(folder + "/device", product + "\n");
        // The target is relative to the folder of the link, so three steps up from
        // /sys/bus/pci/devices lead to /sys.
        machine_.Link("/sys/bus/pci/devices/" + address, "../../../devices/pci0000:00/" + address);
        return folder;
    };
    const std::string gpu = device("0000:00:02.0", "0x030000", "0x1af4", "0x1050");
    machine_.Folder("/sys/bus/pci/drivers/virtio-pci");
    machine_.Link(gpu + "/driver", "../../../bus/pci/drivers/virtio-pci");
    machine_.Write("/sys/module/virtio_pci/version", "1.2\n");
    // The version belongs to the module, and the driver is spelled "virtio-pci" but the module
    // "virtio_pci". This link ties the two together.
    machine_.Link("/sys/bus/pci/drivers/virtio-pci/module", "../../../../module/virtio_pci");
    // A network controller, class 02: it is on the bus but must not appear in any column below.
    device("0000:00:03.0", "0x020000", "0x1af4", "0x1041");
    // The vendor is in the database but the product is not. Half a name is not used, so Name is
    // null, while the class code still gives a description.
    const std::string accelerator = device("0000:01:00.0", "0x030200", "0x10de", "0xffff");
    machine_.Folder("/sys/bus/pci/drivers/nouveau");
    machine_.Link(accelerator + "/driver", "../../../bus/pci/drivers/nouveau");
    // No driver is bound to this one, so its DriverVersion is null; the kernel's release stands in
    // only for a driver that exists.
    device("0000:02:00.0", "0x030000", "0x10de", "0xfffe");
    machine_.Write("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");

    using Values = std::vector<std::optional<std::string>>;
    EXPECT_EQ(Column(u"Win32_VideoController", u"Name"),
              (Values{"Red Hat, Inc. Virtio 1.0 GPU", std::nullopt, std::nullopt}));
    EXPECT_EQ(Column(u"Win32_VideoController", u"Description"),
              (Values{"VGA compatible controller", "3D controller", "VGA compatible controller"}));
    // A driver without a version of its own is the kernel's.
    EXPECT_EQ(Column(u"Win32_VideoController", u"DriverVersion"),
              (Values{"1.2", "6.1.0-18-amd64", std::nullopt}));
    // The identifier is the real path behind the bus link, with the /sys in front removed.
    EXPECT_EQ(Column(u"Win32_VideoController", u"PNPDeviceID"),
              (Values{"/devices/pci0000:00/0000:00:02.0", "/devices/pci0000:00/0000:01:00.0",
                      "/devices/pci0000:00/0000:02:00.0"}));
}

TEST_F(FakeMachineClasses, VideoControllersWithoutADatabaseHaveNoNames)
{
    // The bus entry is a plain folder here, not a link, and is read all the same.
    machine_.Write("/sys/bus/pci/devices/0000:00:02.0/class", "0x030000\n");
    machine_.Write("/sys/bus/pci/devices/0000:00:02.0/vendor", "0x1af4\n");
    machine_.Write("/sys/bus/pci/devices/0000:00:02.0/device", "0x1050\n");
    const auto controllers = Objects(u"Win32_VideoController");
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(Text(controllers[0].Get(), u"Name"), std::nullopt);
    // The wording of the class comes from the same database as the names, so it is missing too.
    EXPECT_EQ(Text(controllers[0].Get(), u"Description"), std::nullopt);
}

TEST_F(FakeMachineClasses, BoardAndBiosComeFromDmi)
{
    machine_.Write("/sys/class/dmi/id/board_vendor", "Tavrel Boards\n");
    machine_.Write("/sys/class/dmi/id/board_name", "VB-1\n");
    machine_.Write("/sys/class/dmi/id/board_version", "Rev 1.02\n");
    machine_.Write("/sys/class/dmi/id/bios_vendor", "Tavrel Firmware\n");
    machine_.Write("/sys/class/dmi/id/bios_date", "03/15/2021\n");
    // This serial number is the one the BIOS object reports. There is no board_serial file, and
    // the board must stay null rather than borrow this one.
    machine_.Write("/sys/class/dmi/id/product_serial", "SYS-42\n");

    const auto boards = Objects(u"Win32_BaseBoard");
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(Text(boards[0].Get(), u"Name"), "Base Board");
    EXPECT_EQ(Text(boards[0].Get(), u"Manufacturer"), "Tavrel Boards");
    EXPECT_EQ(Text(boards[0].Get(), u"Product"), "VB-1");
    EXPECT_EQ(Text(boards[0].Get(), u"Version"), "Rev 1.02");
    EXPECT_EQ(Text(boards[0].Get(), u"SerialNumber"), std::nullopt);

    const auto bioses = Objects(u"Win32_BIOS");
    ASSERT_EQ(bioses.size(), 1u);
    EXPECT_EQ(Text(bioses[0].Get(), u"Manufacturer"), "Tavrel Firmware");
    // The firmware writes month/day/year, so 03/15/2021 becomes 20210315, with midnight and a zero
    // offset filled in.
    EXPECT_EQ(Text(bioses[0].Get(), u"ReleaseDate"), "20210315000000.000000+000");
    EXPECT_EQ(Text(bioses[0].Get(), u"SerialNumber"), "SYS-42");
}

TEST_F(FakeMachineClasses, BiosDateInAnotherFormIsNull)
{
    // Being the only DMI file, it also makes the BIOS object exist: a date in an unexpected form
    // loses the property, not the object.
    machine_.Write("/sys/class/dmi/id/bios_date", "2021-03-15\n");
    const auto bioses = Objects(u"Win32_BIOS");
    ASSERT_EQ(bioses.size(), 1u);
    EXPECT_EQ(Text(bioses[0].Get(), u"ReleaseDate"), std::nullopt);
}

// An SMBIOS memory device record (type 17) of the 3.2 layout, strings after it.
std::string MemoryDevice(std::uint16_t size, std::uint16_t speed, std::uint32_t extendedSize,
                         std::uint32_t extendedSpeed, const std::vector<std::string>& strings,
                         std::uint8_t manufacturer, std::uint8_t serial)
{
    // 0x5C is the length of the fixed part and is repeated in byte 1. The last field, at 0x54 with
    // four bytes, ends at 0x58 and fits inside it.
    std::string record(0x5C, '\0');
    record[0] = 17;
    record[1] = 0x5C;
    // Writes the lowest byte first, as SMBIOS stores numbers: 8192, which is 0x2000, becomes 00
    // 20.
    const auto put = [&](std::size_t offset, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    put(0x0C, size, 2);
    put(0x15, speed, 2);
    // Strings are referred to by their position counted from 1; 0 means there is none.
    put(0x17, manufacturer, 1);
    put(0x18, serial, 1);
    put(0x1C, extendedSize, 4);
    put(0x54, extendedSpeed, 4);
    for (const std::string& text : strings) {
        record += text + '\0';
    }
    // One more nul after the last string's own closes the list. Without any strings the record
    // still has to end in two nuls.
    return record + (strings.empty() ? std::string(2, '\0') : std::string(1, '\0'));
}

TEST_F(FakeMachineClasses, MemoryModulesComeFromTheSmbiosMemoryDevices)
{
    const std::string entries = "/sys/firmware/dmi/entries/";
    // The size is in MiB: 8192 * 1048576 = 8589934592. Manufacturer and serial point at the first
    // and second string.
    machine_.Write(entries + "17-0/raw",
                   MemoryDevice(8192, 3200, 0, 0, {"Samsung", "1234ABCD"}, 1, 2));
    // A size of 0 marks an empty socket, which is no module.
    machine_.Write(entries + "17-1/raw", MemoryDevice(0, 0, 0, 0, {}, 0, 0));
    // 0x7FFF and 0xFFFF send the reader to the extended fields: 32768 MiB is 34359738368 bytes,
    // and the speed is 6400.
    machine_.Write(entries + "17-2/raw", MemoryDevice(0x7FFF, 0xFFFF, 32768, 6400, {}, 0, 0));
    // The top bit switches the unit to KiB: 512 * 1024 = 524288. The manufacturer is only blanks
    // and the speed is 0, so both become null. The entry number 10 must sort after 2, by value and
    // not as text.
    machine_.Write(entries + "17-10/raw", MemoryDevice(0x8000 | 512, 0, 0, 0, {"  "}, 1, 0));
    // A record of another type, 16, to be passed over.
    machine_.Write(entries + "16-0/raw", std::string(0x17, '\x10'));
    // Type 17, but it claims 0x40 bytes and holds two, so it is skipped without failing the query.
    machine_.Write(entries + "17-3/raw", std::string("\x11\x40", 2));

    const auto modules = Objects(u"Win32_PhysicalMemory");
    ASSERT_EQ(modules.size(), 3u);
    using Values = std::vector<std::optional<std::string>>;
    EXPECT_EQ(Column(u"Win32_PhysicalMemory", u"Capacity"),
              (Values{"8589934592", "34359738368", "524288"}));
    EXPECT_EQ(Column(u"Win32_PhysicalMemory", u"Manufacturer"),
              (Values{"Samsung", std::nullopt, std::nullopt}));
    EXPECT_EQ(Column(u"Win32_PhysicalMemory", u"SerialNumber"),
              (Values{"1234ABCD", std::nullopt, std::nullopt}));
    EXPECT_EQ(Column(u"Win32_PhysicalMemory", u"Name"),
              (Values{"Physical Memory", "Physical Memory", "Physical Memory"}));
    EXPECT_EQ(Number(modules[0].Get(), u"Speed"), 3200);
    EXPECT_EQ(Number(modules[1].Get(), u"Speed"), 6400);
    EXPECT_EQ(Number(modules[2].Get(), u"Speed"), std::nullopt);
}

// Writes the topology of one logical CPU. CPUs given the same `core` list are threads of one core;
// an empty maxKilohertz leaves the clock file out.
void Cpu(const veyra::test::FakeMachine& machine, int cpu, int package, const std::string& core,
         const std::string& maxKilohertz)
{
    const std::string folder = "/sys/devices/system/cpu/cpu" + std::to_string(cpu);
    machine.Write(folder + "/topology/physical_package_id", std::to_string(package) + "\n");
    machine.Write(folder + "/topology/core_cpus_list", core + "\n");
    if (!maxKilohertz.empty()) {
        machine.Write(folder + "/cpufreq/cpuinfo_max_freq", maxKilohertz + "\n");
    }
}

// One processor's block of /proc/cpuinfo, closed by the blank line that separates it from the
// next.
std::string CpuInfo(int cpu, const std::string& vendor, const std::string& model)
{
    return "processor\t: " + std::to_string(cpu) + "\nvendor_id\t: " + vendor +
           "\ncpu family\t: 6\nmodel\t\t: 158\nmodel name\t: " + model + "\nstepping\t: 10\n\n";
}

TEST_F(FakeMachineClasses, ProcessorsArePackagesWithTheirCoresThreadsAndClock)
{
    // CPUs 0 and 1 share the list "0-1", so package 0 has one core with two threads. CPUs 2 and 3
    // each have a list of their own, so package 1 has two cores and two threads.
    Cpu(machine_, 0, 0, "0-1", "3000000");
    Cpu(machine_, 1, 0, "0-1", "3000000");
    Cpu(machine_, 2, 1, "2", "1800000");
    Cpu(machine_, 3, 1, "3", "");
    // An offline CPU has no topology.
    machine_.Folder("/sys/devices/system/cpu/cpu4");
    // Starts with "cpu" like the others but has no number after it, so it is not a CPU.
    machine_.Folder("/sys/devices/system/cpu/cpufreq");
    machine_.Write("/proc/sys/kernel/arch", "x86_64\n");
    machine_.Write("/proc/cpuinfo", CpuInfo(0, "GenuineIntel", "First Model") +
                                        CpuInfo(1, "GenuineIntel", "First Model") +
                                        CpuInfo(2, "AuthenticAMD", "Second Model") +
                                        CpuInfo(3, "AuthenticAMD", "Second Model"));

    const auto processors = Objects(u"Win32_Processor");
    ASSERT_EQ(processors.size(), 2u);
    EXPECT_EQ(Text(processors[0].Get(), u"Name"), "First Model");
    EXPECT_EQ(Text(processors[0].Get(), u"Manufacturer"), "GenuineIntel");
    // Put together from the kernel's architecture and the family, model and stepping in cpuinfo.
    EXPECT_EQ(Text(processors[0].Get(), u"Description"), "x86_64 Family 6 Model 158 Stepping 10");
    EXPECT_EQ(Number(processors[0].Get(), u"NumberOfCores"), 1);
    EXPECT_EQ(Number(processors[0].Get(), u"ThreadCount"), 2);
    // The kernel gives kHz and the class MHz: 3000000 / 1000 = 3000.
    EXPECT_EQ(Number(processors[0].Get(), u"MaxClockSpeed"), 3000);
    EXPECT_EQ(Text(processors[1].Get(), u"Name"), "Second Model");
    EXPECT_EQ(Number(processors[1].Get(), u"NumberOfCores"), 2);
    EXPECT_EQ(Number(processors[1].Get(), u"ThreadCount"), 2);
    // Only CPU 2 has a clock file; the missing one of CPU 3 does not spoil the value for the
    // package.
    EXPECT_EQ(Number(processors[1].Get(), u"MaxClockSpeed"), 1800);
}

TEST_F(FakeMachineClasses, ProcessorWithoutCpuinfoOrClockKeepsThoseNull)
{
    // The topology is enough for a processor and its core count; whatever would come from the
    // missing files is null rather than 0 or empty.
    Cpu(machine_, 0, 0, "0", "");
    const auto processors = Objects(u"Win32_Processor");
    ASSERT_EQ(processors.size(), 1u);
    EXPECT_EQ(Text(processors[0].Get(), u"Name"), std::nullopt);
    EXPECT_EQ(Text(processors[0].Get(), u"Description"), std::nullopt);
    EXPECT_EQ(Number(processors[0].Get(), u"NumberOfCores"), 1);
    EXPECT_EQ(Number(processors[0].Get(), u"MaxClockSpeed"), std::nullopt);
}

}  // namespace
