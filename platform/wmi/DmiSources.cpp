// Win32_BaseBoard and Win32_BIOS: the firmware's DMI records as the kernel
// shows them in /sys/class/dmi/id. A machine without DMI has neither object.
// Serial numbers there are readable by the administrator only; to anyone else
// they are NULL, as the platform gives a property it cannot read.

#include "platform/wmi/CimDateTime.h"
#include "platform/wmi/ManagementClasses.h"

#include <array>
#include <cstdio>

namespace veyra::platform::wmi {
namespace {

constexpr std::string_view kDmi = "/sys/class/dmi/id";

constexpr std::array kBoardProperties = {
    PropertyDefinition{u"Name", CIM_STRING},
    PropertyDefinition{u"Manufacturer", CIM_STRING},
    PropertyDefinition{u"Product", CIM_STRING},
    PropertyDefinition{u"Version", CIM_STRING},
    PropertyDefinition{u"SerialNumber", CIM_STRING},
};

constexpr std::array kBiosProperties = {
    PropertyDefinition{u"Manufacturer", CIM_STRING},
    PropertyDefinition{u"ReleaseDate", CIM_DATETIME},
    PropertyDefinition{u"SerialNumber", CIM_STRING},
};

std::optional<std::string> Field(const MachineRoot& machine, std::string_view name)
{
    return MachineRoot::Attribute(machine.Path(kDmi) / name);
}

std::vector<ManagementObject> ReadBoard(const MachineRoot& machine)
{
    if (!MachineRoot::Exists(machine.Path(kDmi))) {
        return {};
    }
    ManagementObject board(kBoardProperties);
    // The platform's own name for the object, the same on every machine.
    board.SetText(u"Name", "Base Board");
    board.SetText(u"Manufacturer", Field(machine, "board_vendor"));
    board.SetText(u"Product", Field(machine, "board_name"));
    board.SetText(u"Version", Field(machine, "board_version"));
    board.SetText(u"SerialNumber", Field(machine, "board_serial"));
    std::vector<ManagementObject> objects;
    objects.push_back(std::move(board));
    return objects;
}

// The firmware writes its date as MM/DD/YYYY.
std::optional<std::string> ReleaseDate(const MachineRoot& machine)
{
    const std::optional<std::string> date = Field(machine, "bios_date");
    int month = 0;
    int day = 0;
    int year = 0;
    char end = 0;
    if (!date || std::sscanf(date->c_str(), "%2d/%2d/%4d%c", &month, &day, &year, &end) != 3) {
        return std::nullopt;
    }
    const std::string text = CimDateFromCalendar(year, month, day);
    return text.empty() ? std::nullopt : std::optional(text);
}

std::vector<ManagementObject> ReadBios(const MachineRoot& machine)
{
    if (!MachineRoot::Exists(machine.Path(kDmi))) {
        return {};
    }
    ManagementObject bios(kBiosProperties);
    bios.SetText(u"Manufacturer", Field(machine, "bios_vendor"));
    bios.SetText(u"ReleaseDate", ReleaseDate(machine));
    // The platform gives the system's serial number here.
    bios.SetText(u"SerialNumber", Field(machine, "product_serial"));
    std::vector<ManagementObject> objects;
    objects.push_back(std::move(bios));
    return objects;
}

}  // namespace

const ManagementClass& BaseBoardClass()
{
    static constexpr ManagementClass kClass{u"Win32_BaseBoard", kBoardProperties, ReadBoard};
    return kClass;
}

const ManagementClass& BiosClass()
{
    static constexpr ManagementClass kClass{u"Win32_BIOS", kBiosProperties, ReadBios};
    return kClass;
}

}  // namespace veyra::platform::wmi
