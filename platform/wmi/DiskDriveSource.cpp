// Win32_DiskDrive: the block devices that stand for hardware (a disk, a card,
// a stick), as the kernel describes them under /sys/block.

#include "platform/wmi/ManagementClasses.h"

#include <array>
#include <charconv>
#include <limits>

namespace veyra::platform::wmi {
namespace {

constexpr std::array kProperties = {
    PropertyDefinition{u"Caption", CIM_STRING},
    PropertyDefinition{u"PNPDeviceID", CIM_STRING},
    PropertyDefinition{u"SerialNumber", CIM_STRING},
    PropertyDefinition{u"Size", CIM_UINT64},
};

// The kernel counts a block device's size in 512-byte sectors, whatever the
// device's own sector size.
constexpr std::uint64_t kSectorBytes = 512;

// SCSI peripheral type of optical drives, which the platform lists apart.
constexpr std::string_view kOpticalDrive = "5";

// The size in bytes; none for a device without a medium (size 0).
std::optional<std::uint64_t> Size(const std::filesystem::path& disk)
{
    const std::optional<std::string> sectors = MachineRoot::Attribute(disk / "size");
    if (!sectors) {
        return std::nullopt;
    }
    std::uint64_t count = 0;
    const char* end = sectors->data() + sectors->size();
    const auto [stop, error] = std::from_chars(sectors->data(), end, count);
    if (error != std::errc() || stop != end || count == 0 ||
        count > std::numeric_limits<std::uint64_t>::max() / kSectorBytes) {
        return std::nullopt;
    }
    return count * kSectorBytes;
}

// The serial number from the unit serial number page (VPD page 0x80) that SCSI
// disks, and ATA disks through the kernel's translation, report: a four-byte
// header with the page length, then the number in ASCII.
std::optional<std::string> VpdSerial(const std::filesystem::path& page)
{
    const std::optional<std::string> bytes = MachineRoot::Contents(page);
    if (!bytes || bytes->size() < 4 || static_cast<unsigned char>((*bytes)[1]) != 0x80) {
        return std::nullopt;
    }
    const std::size_t length =
        static_cast<unsigned char>((*bytes)[2]) << 8 | static_cast<unsigned char>((*bytes)[3]);
    const std::string_view serial = Trimmed(std::string_view(*bytes).substr(4, length));
    return serial.empty() ? std::nullopt : std::optional<std::string>(serial);
}

// Where each bus keeps it: virtio on the disk, NVMe and memory cards on the
// device, SCSI and ATA in the device's VPD page.
std::optional<std::string> Serial(const std::filesystem::path& disk)
{
    if (auto serial = MachineRoot::Attribute(disk / "serial")) {
        return serial;
    }
    if (auto serial = MachineRoot::Attribute(disk / "device" / "serial")) {
        return serial;
    }
    return VpdSerial(disk / "device" / "vpd_pg80");
}

// SCSI, ATA and NVMe devices carry a model; memory cards a name.
std::optional<std::string> Model(const std::filesystem::path& disk)
{
    if (auto model = MachineRoot::Attribute(disk / "device" / "model")) {
        return model;
    }
    return MachineRoot::Attribute(disk / "device" / "name");
}

std::vector<ManagementObject> Read(const MachineRoot& machine)
{
    const std::filesystem::path block = machine.Path("/sys/block");
    std::vector<ManagementObject> drives;
    for (const std::string& name : MachineRoot::Entries(block)) {
        const std::filesystem::path disk = block / name;
        // Loop, RAM and mapped devices have no device beneath them.
        if (!MachineRoot::Exists(disk / "device") ||
            MachineRoot::Attribute(disk / "device" / "type") == kOpticalDrive) {
            continue;
        }
        ManagementObject drive(kProperties);
        drive.SetText(u"Caption", Model(disk));
        drive.SetText(u"PNPDeviceID", machine.CanonicalBelow(disk, "/sys"));
        drive.SetText(u"SerialNumber", Serial(disk));
        drive.SetUInt64(u"Size", Size(disk));
        drives.push_back(std::move(drive));
    }
    return drives;
}

}  // namespace

const ManagementClass& DiskDriveClass()
{
    static constexpr ManagementClass kClass{u"Win32_DiskDrive", kProperties, Read};
    return kClass;
}

}  // namespace veyra::platform::wmi
