// Win32_PhysicalMemory: the memory devices of the SMBIOS tables (records of
// type 17), which the kernel shows in /sys/firmware/dmi/entries/17-N/raw,
// readable by the administrator only. An empty slot is no module.

#include "platform/wmi/ManagementClasses.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace veyra::platform::wmi {
namespace {

constexpr std::array kProperties = {
    PropertyDefinition{u"Name", CIM_STRING},
    PropertyDefinition{u"Manufacturer", CIM_STRING},
    PropertyDefinition{u"SerialNumber", CIM_STRING},
    PropertyDefinition{u"Speed", CIM_UINT32},
    PropertyDefinition{u"Capacity", CIM_UINT64},
};

constexpr std::string_view kEntries = "/sys/firmware/dmi/entries";
constexpr std::string_view kMemoryDevice = "17-";

// Offsets in the record's formatted part.
constexpr std::size_t kLength = 0x01;
constexpr std::size_t kSize = 0x0C;
constexpr std::size_t kSpeed = 0x15;
constexpr std::size_t kManufacturer = 0x17;
constexpr std::size_t kSerialNumber = 0x18;
constexpr std::size_t kExtendedSize = 0x1C;
constexpr std::size_t kExtendedSpeed = 0x54;

constexpr std::uint64_t kMiB = 1024 * 1024;

class Record {
public:
    explicit Record(std::string bytes) : bytes_(std::move(bytes)) {}

    bool Valid() const
    {
        return bytes_.size() > kLength && Byte(0) == 17 && Byte(kLength) <= bytes_.size() &&
               Has(kSize, 2);
    }
    // A field lies inside the formatted part, whose length the record gives.
    bool Has(std::size_t offset, std::size_t width) const
    {
        return offset + width <= Byte(kLength);
    }
    unsigned Byte(std::size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
    unsigned Word(std::size_t offset) const { return Byte(offset) | Byte(offset + 1) << 8; }
    std::uint32_t DoubleWord(std::size_t offset) const
    {
        return Word(offset) | static_cast<std::uint32_t>(Word(offset + 2)) << 16;
    }

    // String number n of the strings after the formatted part; 0 means none.
    std::optional<std::string> String(std::size_t numberOffset) const
    {
        if (!Has(numberOffset, 1) || Byte(numberOffset) == 0) {
            return std::nullopt;
        }
        std::size_t start = Byte(kLength);
        for (unsigned n = 1; start < bytes_.size(); ++n) {
            const std::size_t end = std::min(bytes_.find('\0', start), bytes_.size());
            if (end == start) {
                return std::nullopt;  // the set's end
            }
            if (n == Byte(numberOffset)) {
                const std::string_view text =
                    Trimmed(std::string_view(bytes_).substr(start, end - start));
                return text.empty() ? std::nullopt : std::optional<std::string>(text);
            }
            start = end + 1;
        }
        return std::nullopt;
    }

private:
    std::string bytes_;
};

// Bytes, or none for an empty slot or an unknown size (0xFFFF).
std::optional<std::uint64_t> Capacity(const Record& record)
{
    const unsigned size = record.Word(kSize);
    if (size == 0 || size == 0xFFFF) {
        return std::nullopt;
    }
    if (size == 0x7FFF && record.Has(kExtendedSize, 4)) {
        const std::uint64_t mebibytes = record.DoubleWord(kExtendedSize) & 0x7FFFFFFF;
        return mebibytes == 0 ? std::nullopt : std::optional(mebibytes * kMiB);
    }
    // Bit 15 tells kibibytes from mebibytes.
    const std::uint64_t units = size & 0x7FFF;
    return (size & 0x8000) != 0 ? units * 1024 : units * kMiB;
}

// Transfers per second in millions; 0 is unknown, 0xFFFF defers to the wider field.
std::optional<std::uint32_t> Speed(const Record& record)
{
    if (!record.Has(kSpeed, 2)) {
        return std::nullopt;
    }
    std::uint32_t speed = record.Word(kSpeed);
    if (speed == 0xFFFF && record.Has(kExtendedSpeed, 4)) {
        speed = record.DoubleWord(kExtendedSpeed);
    }
    return speed == 0 || speed == 0xFFFF ? std::nullopt : std::optional(speed);
}

// 17-0, 17-1, ... in the order of their numbers.
std::vector<std::string> MemoryDeviceEntries(const MachineRoot& machine)
{
    std::vector<std::pair<unsigned, std::string>> numbered;
    for (const std::string& name : MachineRoot::Entries(machine.Path(kEntries))) {
        if (!name.starts_with(kMemoryDevice)) {
            continue;
        }
        unsigned number = 0;
        const char* end = name.data() + name.size();
        const auto [stop, error] = std::from_chars(name.data() + kMemoryDevice.size(), end, number);
        if (error == std::errc() && stop == end) {
            numbered.emplace_back(number, name);
        }
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> names;
    for (auto& [number, name] : numbered) {
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<ManagementObject> Read(const MachineRoot& machine)
{
    std::vector<ManagementObject> modules;
    for (const std::string& entry : MemoryDeviceEntries(machine)) {
        std::optional<std::string> bytes =
            MachineRoot::Contents(machine.Path(kEntries) / entry / "raw");
        if (!bytes) {
            continue;
        }
        const Record record(std::move(*bytes));
        const std::optional<std::uint64_t> capacity =
            record.Valid() ? Capacity(record) : std::nullopt;
        if (!capacity) {
            continue;
        }
        ManagementObject module(kProperties);
        // The platform's own name for the object, the same for every module.
        module.SetText(u"Name", "Physical Memory");
        module.SetText(u"Manufacturer", record.String(kManufacturer));
        module.SetText(u"SerialNumber", record.String(kSerialNumber));
        module.SetUInt32(u"Speed", Speed(record));
        module.SetUInt64(u"Capacity", capacity);
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace

const ManagementClass& PhysicalMemoryClass()
{
    static constexpr ManagementClass kClass{u"Win32_PhysicalMemory", kProperties, Read};
    return kClass;
}

}  // namespace veyra::platform::wmi
