// Win32_VideoController: the display controllers on the PCI bus (class 03).

#include "platform/wmi/ManagementClasses.h"
#include "platform/wmi/PciNames.h"

#include <array>
#include <charconv>

namespace veyra::platform::wmi {
namespace {

// Lists the PCI devices whose class code marks them as display controllers and builds one object
// for each. Read walks the kernel's device directories, filters by the class attribute, and then
// joins names from the PCI id database with the bound driver's version. Attributes that cannot be
// read leave their property without a value; only an unreadable class code drops the device.
constexpr std::array kProperties = {
    PropertyDefinition{u"Name", CIM_STRING},
    PropertyDefinition{u"PNPDeviceID", CIM_STRING},
    PropertyDefinition{u"Description", CIM_STRING},
    PropertyDefinition{u"DriverVersion", CIM_STRING},
};

// Compared with the top byte of the 24-bit class code.
constexpr unsigned kDisplayClass = 0x03;

// A kernel attribute in "0x..." form.
std::optional<unsigned> HexAttribute(const std::filesystem::path& file)
{
    const std::optional<std::string> text = MachineRoot::Attribute(file);
    // The prefix is required here and skipped below, because from_chars in base 16 does not accept
    // "0x" itself. "0x10de" gives 0x10DE; "0x" alone or trailing characters give nullopt.
    if (!text || !text->starts_with("0x")) {
        return std::nullopt;
    }
    unsigned value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data() + 2, end, value, 16);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The version of the driver bound to the device: its module's own version,
// or, for a driver without one, the kernel's, which it is part of. No driver,
// no version.
std::optional<std::string> DriverVersion(const MachineRoot& machine,
                                         const std::filesystem::path& device)
{
    // Checked first, since an unbound device would otherwise fall through to the kernel release
    // below.
    if (!MachineRoot::Exists(device / "driver")) {
        return std::nullopt;
    }
    if (auto version = MachineRoot::Attribute(device / "driver" / "module" / "version")) {
        return version;
    }
    return MachineRoot::Attribute(machine.Path("/proc/sys/kernel/osrelease"));
}

std::vector<ManagementObject> Read(const MachineRoot& machine)
{
    const std::filesystem::path devices = machine.Path("/sys/bus/pci/devices");
    std::vector<ManagementObject> controllers;
    std::optional<PciNames> names;
    for (const std::string& address : MachineRoot::Entries(devices)) {
        const std::filesystem::path device = devices / address;
        const std::optional<unsigned> classCode = HexAttribute(device / "class");
        if (!classCode || (*classCode >> 16) != kDisplayClass) {
            continue;
        }
        // The database is set up at the first display controller and shared by the later ones, so
        // a machine without any never opens it.
        if (!names) {
            names.emplace(machine);
        }
        ManagementObject controller(kProperties);
        const std::optional<unsigned> vendor = HexAttribute(device / "vendor");
        const std::optional<unsigned> product = HexAttribute(device / "device");
        // A name needs both ids; otherwise Name is left unset.
        if (vendor && product) {
            controller.SetText(u"Name", names->Device(*vendor, *product));
        }
        controller.SetText(u"PNPDeviceID", machine.CanonicalBelow(device, "/sys"));
        controller.SetText(u"Description",
                           names->Class(*classCode >> 16, (*classCode >> 8) & 0xFF));
        controller.SetText(u"DriverVersion", DriverVersion(machine, device));
        controllers.push_back(std::move(controller));
    }
    return controllers;
}

}  // namespace

const ManagementClass& VideoControllerClass()
{
    static constexpr ManagementClass kClass{u"Win32_VideoController", kProperties, Read};
    return kClass;
}

}  // namespace veyra::platform::wmi
