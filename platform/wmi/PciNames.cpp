#include "platform/wmi/PciNames.h"

extern "C" {
#include <pci/pci.h>
}

#include <cstdlib>
#include <cstring>
#include <new>

namespace veyra::platform::wmi {
namespace {

// libpci reports only exhausted memory from name look-ups, and its default
// handler ends the process instead. Declared with libpci's own attribute,
// which makes it part of the handler's type.
void OutOfMemory(char*, ...) PCI_NONRET;

void OutOfMemory(char*, ...)
{
    throw std::bad_alloc();
}

void Quiet(char*, ...) {}

// Names from the database alone: no numbers in place of a missing name, no
// network, and not udev's hardware database, which is this machine's only.
constexpr int kLookup = PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB;

}  // namespace

void PciNames::Release::operator()(pci_access* access) const
{
    pci_cleanup(access);
}

PciNames::PciNames(const MachineRoot& machine) : access_(pci_alloc())
{
    if (!access_) {
        throw std::bad_alloc();
    }
    access_->error = OutOfMemory;
    access_->warning = Quiet;
    access_->debug = Quiet;
    const std::string path = machine.Path(access_->id_file_name).string();
    char* owned = strdup(path.c_str());
    if (owned == nullptr) {
        throw std::bad_alloc();
    }
    pci_set_name_list_path(access_.get(), owned, 1);
}

PciNames::~PciNames() = default;

std::optional<std::string> PciNames::Device(unsigned vendor, unsigned device)
{
    char name[256];
    const char* found = pci_lookup_name(access_.get(), name, sizeof name,
                                        kLookup | PCI_LOOKUP_VENDOR | PCI_LOOKUP_DEVICE,
                                        static_cast<int>(vendor), static_cast<int>(device));
    return found == nullptr ? std::nullopt : std::optional<std::string>(found);
}

std::optional<std::string> PciNames::Class(unsigned baseClass, unsigned subClass)
{
    char name[256];
    const char* found =
        pci_lookup_name(access_.get(), name, sizeof name, kLookup | PCI_LOOKUP_CLASS,
                        static_cast<int>((baseClass << 8) | subClass));
    return found == nullptr ? std::nullopt : std::optional<std::string>(found);
}

}  // namespace veyra::platform::wmi
