#pragma once
// Names of PCI devices and classes from the machine's PCI id database, through
// libpci, the library lspci uses.

#include "platform/wmi/MachineRoot.h"

#include <memory>
#include <optional>
#include <string>

struct pci_access;

namespace veyra::platform::wmi {

class PciNames {
public:
    // The database the machine keeps (libpci's own place for it, below the root).
    explicit PciNames(const MachineRoot& machine);
    ~PciNames();
    PciNames(const PciNames&) = delete;
    PciNames& operator=(const PciNames&) = delete;

    // "Vendor Device", nullopt when the database does not name the device.
    std::optional<std::string> Device(unsigned vendor, unsigned device);
    // The name of a base class and subclass ("VGA compatible controller").
    std::optional<std::string> Class(unsigned baseClass, unsigned subClass);

private:
    struct Release {
        void operator()(pci_access* access) const;
    };
    std::unique_ptr<pci_access, Release> access_;
};

}  // namespace veyra::platform::wmi
