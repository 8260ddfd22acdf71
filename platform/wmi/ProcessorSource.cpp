// Win32_Processor: one object per processor package, from the kernel's CPU
// topology in /sys/devices/system/cpu and the per-CPU records of /proc/cpuinfo.

#include "platform/wmi/ManagementClasses.h"

#include <array>
#include <charconv>
#include <map>
#include <set>
#include <sstream>

namespace veyra::platform::wmi {
namespace {

// Builds one management object per processor package by joining two kernel views of the CPUs. Read
// first has Packages group the CPU directories by package, counting cores and threads and keeping
// the lowest CPU number, then has CpuRecords parse the text records into a map by CPU number. That
// lowest number links the two: the record under it supplies the name, maker and description for
// the whole package. A package without such a record still yields an object with its counts.
constexpr std::array kProperties = {
    PropertyDefinition{u"Name", CIM_STRING},
    PropertyDefinition{u"Description", CIM_STRING},
    PropertyDefinition{u"Manufacturer", CIM_STRING},
    PropertyDefinition{u"NumberOfCores", CIM_UINT32},
    PropertyDefinition{u"ThreadCount", CIM_UINT32},
    PropertyDefinition{u"MaxClockSpeed", CIM_UINT32},
};

constexpr std::string_view kCpus = "/sys/devices/system/cpu";

// Accepts the text only if all of it is decimal digits: "12" gives 12, while "", "-1" and "12a"
// give nullopt, because from_chars takes no minus sign for an unsigned type and must stop exactly
// at the end.
std::optional<unsigned long> Number(const std::optional<std::string>& text)
{
    unsigned long value = 0;
    if (!text) {
        return std::nullopt;
    }
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    return error == std::errc() && stop == end ? std::optional(value) : std::nullopt;
}

// /proc/cpuinfo: one block of "key : value" lines per CPU, by its number.
using CpuRecord = std::map<std::string, std::string, std::less<>>;

std::map<unsigned long, CpuRecord> CpuRecords(const MachineRoot& machine)
{
    std::map<unsigned long, CpuRecord> records;
    const std::optional<std::string> info = MachineRoot::Contents(machine.Path("/proc/cpuinfo"));
    std::istringstream lines(info.value_or(""));
    std::string line;
    CpuRecord current;
    // Files the collected block under its CPU number. A block without a readable "processor" line
    // is dropped, and a repeated number replaces the earlier record.
    const auto finish = [&] {
        const auto found = current.find("processor");
        if (const auto number = found == current.end() ? std::nullopt : Number(found->second)) {
            records[*number] = std::move(current);
        }
        // Needed after the move as well, since a moved-from map has no specified content and the
        // next block must start empty.
        current.clear();
    };
    while (std::getline(lines, line)) {
        // The first colon splits the line, so a value that contains colons itself stays whole.
        const std::size_t colon = line.find(':');
        if (Trimmed(line).empty()) {
            finish();
        } else if (colon != std::string::npos) {
            current[std::string(Trimmed(std::string_view(line).substr(0, colon)))] =
                std::string(Trimmed(std::string_view(line).substr(colon + 1)));
        }
    }
    // The last block may end with the text instead of a blank line. If a blank line did close it,
    // current is empty and this call stores nothing.
    finish();
    return records;
}

// A null record counts as one without keys, so callers need not check whether the CPU had a
// record. An empty value is treated like a missing key.
std::optional<std::string> Value(const CpuRecord* record, std::string_view key)
{
    if (record == nullptr) {
        return std::nullopt;
    }
    const auto found = record->find(key);
    if (found == record->end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

// Totals for one package, filled CPU by CPU; threads is at least 1 once Packages has added a CPU.
struct Package {
    unsigned long firstCpu = 0;
    std::set<std::string> cores;  // each core by the list of its threads
    std::uint32_t threads = 0;
    std::optional<std::uint32_t> maxMegahertz;
};

// The online CPUs (those with a topology), grouped by package.
std::map<unsigned long, Package> Packages(const MachineRoot& machine)
{
    std::map<unsigned long, Package> packages;
    const std::filesystem::path cpus = machine.Path(kCpus);
    for (const std::string& name : MachineRoot::Entries(cpus)) {
        if (!name.starts_with("cpu")) {
            continue;
        }
        // Fails for neighbours such as "cpufreq" or "cpuidle", whose remainder is no number, so
        // they are skipped below.
        const std::optional<unsigned long> cpu = Number(name.substr(3));
        const std::filesystem::path topology = cpus / name / "topology";
        const std::optional<unsigned long> package =
            Number(MachineRoot::Attribute(topology / "physical_package_id"));
        if (!cpu.has_value() || !package.has_value()) {
            continue;
        }
        const unsigned long number = cpu.value();
        std::optional<std::string> siblings = MachineRoot::Attribute(topology / "core_cpus_list");
        if (!siblings) {
            siblings = MachineRoot::Attribute(topology / "thread_siblings_list");
        }
        Package& entry = packages[package.value()];
        // threads is still 0 for a new entry. Without that test the default firstCpu of 0 would
        // never be replaced, and a package starting at CPU 8 would look up the record of CPU 0.
        if (entry.threads == 0 || number < entry.firstCpu) {
            entry.firstCpu = number;
        }
        ++entry.threads;
        // Threads of one core report the same list, so the set keeps one element for them: CPUs 0
        // and 8 both giving "0,8" add one core and two threads. With no list at all, the CPU's own
        // name makes it a core by itself.
        entry.cores.insert(siblings.value_or(name));
        // cpufreq counts in kHz.
        const std::optional<unsigned long> kilohertz =
            Number(MachineRoot::Attribute(cpus / name / "cpufreq" / "cpuinfo_max_freq"));
        if (kilohertz) {
            // Integer division drops the remainder: 3400000 kHz gives 3400, 3399999 gives 3399.
            // The package keeps the highest value among its CPUs.
            const auto megahertz = static_cast<std::uint32_t>(*kilohertz / 1000);
            entry.maxMegahertz = std::max(entry.maxMegahertz.value_or(0), megahertz);
        }
    }
    return packages;
}

// "x86_64 Family 25 Model 1 Stepping 1": the platform's description, in the
// kernel's name for the architecture.
std::optional<std::string> Description(const MachineRoot& machine, const CpuRecord* record)
{
    const std::optional<std::string> family = Value(record, "cpu family");
    const std::optional<std::string> model = Value(record, "model");
    const std::optional<std::string> stepping = Value(record, "stepping");
    const std::optional<std::string> architecture =
        MachineRoot::Attribute(machine.Path("/proc/sys/kernel/arch"));
    // One missing part voids the whole description, so no half-filled text is given out.
    if (!family || !model || !stepping || !architecture) {
        return std::nullopt;
    }
    return *architecture + " Family " + *family + " Model " + *model + " Stepping " + *stepping;
}

std::vector<ManagementObject> Read(const MachineRoot& machine)
{
    const std::map<unsigned long, Package> packages = Packages(machine);
    const std::map<unsigned long, CpuRecord> records = CpuRecords(machine);
    std::vector<ManagementObject> processors;
    for (const auto& [id, package] : packages) {
        const auto found = records.find(package.firstCpu);
        // Points into records, which must outlive the loop's use of it.
        const CpuRecord* record = found == records.end() ? nullptr : &found->second;
        ManagementObject processor(kProperties);
        processor.SetText(u"Name", Value(record, "model name"));
        processor.SetText(u"Description", Description(machine, record));
        processor.SetText(u"Manufacturer", Value(record, "vendor_id"));
        processor.SetUInt32(u"NumberOfCores", static_cast<std::uint32_t>(package.cores.size()));
        processor.SetUInt32(u"ThreadCount", package.threads);
        processor.SetUInt32(u"MaxClockSpeed", package.maxMegahertz);
        processors.push_back(std::move(processor));
    }
    return processors;
}

}  // namespace

const ManagementClass& ProcessorClass()
{
    static constexpr ManagementClass kClass{u"Win32_Processor", kProperties, Read};
    return kClass;
}

}  // namespace veyra::platform::wmi
