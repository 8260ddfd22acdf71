#pragma once
// The management classes this machine answers, each with its properties and
// the source that reads its objects from the machine.

#include "platform/wmi/MachineRoot.h"
#include "platform/wmi/ManagementObject.h"

#include <span>
#include <string_view>
#include <vector>

namespace veyra::platform::wmi {

struct ManagementClass {
    std::u16string_view name;
    std::span<const PropertyDefinition> properties;
    // The objects in the order the machine lists them; SourceFailure when the
    // machine's source exists but cannot be read.
    std::vector<ManagementObject> (*read)(const MachineRoot& machine);
};

// The class of this name, compared without regard to case; null for a class
// this machine does not have.
const ManagementClass* FindClass(std::u16string_view name);

// The seven classes, each defined beside its source.
const ManagementClass& OperatingSystemClass();
const ManagementClass& VideoControllerClass();
const ManagementClass& DiskDriveClass();
const ManagementClass& BaseBoardClass();
const ManagementClass& BiosClass();
const ManagementClass& PhysicalMemoryClass();
const ManagementClass& ProcessorClass();

}  // namespace veyra::platform::wmi
