/*
 * Finds a management class by name in a fixed list of seven, ignoring letter case; a new class
 * must be added to this list before FindClass can return it.
 */
#include "platform/wmi/ManagementClasses.h"

#include <array>

namespace veyra::platform::wmi {

const ManagementClass* FindClass(std::u16string_view name)
{
    const std::array<const ManagementClass*, 7> classes = {
        &OperatingSystemClass(),
        &VideoControllerClass(),
        &DiskDriveClass(),
        &BaseBoardClass(),
        &BiosClass(),
        &PhysicalMemoryClass(),
        &ProcessorClass(),
    };
    for (const ManagementClass* found : classes) {
        if (SameName(found->name, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace veyra::platform::wmi
