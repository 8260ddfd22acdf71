// The seven readers: each runs its query and copies the chosen properties of
// every object into records. A property is taken only with the type the
// platform gives it; NULL or another type leaves the field as it is.

#include "diagnostics/WmiClient.h"

#include "platform/oleaut/VariantConversion.h"

namespace {

// A property's value for the length of its reading.
class Property {
public:
    // A failed Get is remembered in ok_ instead of raised, so to the readers a property the object
    // lacks looks the same as one of the wrong type.
    Property(IWbemClassObject* object, const char16_t* name)
    {
        // Must come before Get: the destructor clears value_ even when Get failed, and
        // VariantClear on an uninitialised VARIANT could free a garbage pointer.
        VariantInit(&value_);
        ok_ = SUCCEEDED(object->Get(name, 0, &value_, nullptr, nullptr));
    }
    ~Property() { VariantClear(&value_); }
    // A copy would hold the same BSTR, and the two destructors would free it twice.
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // The pointer leads into this object, so it must not outlive the Property. The type has to
    // match exactly; nothing is converted.
    const VARIANT* As(VARTYPE type) const { return ok_ && value_.vt == type ? &value_ : nullptr; }

private:
    VARIANT value_;
    bool ok_ = false;
};

void ReadText(IWbemClassObject* object, const char16_t* name, std::u16string& field)
{
    const Property property(object, name);
    if (const VARIANT* value = property.As(VT_BSTR)) {
        // The length comes from the BSTR itself, not from a search for a terminator, so embedded
        // NULs are kept. The text is copied here because the BSTR is freed when property goes out
        // of scope.
        field.assign(value->bstrVal, SysStringLen(value->bstrVal));
    }
}

void ReadUInt32(IWbemClassObject* object, const char16_t* name, std::uint32_t& field)
{
    const Property property(object, name);
    if (const VARIANT* value = property.As(VT_I4)) {
        // WMI delivers its unsigned 32-bit integers as signed VT_I4; the cast restores the upper
        // half of the range, so an lVal of -1 becomes 4294967295.
        field = static_cast<std::uint32_t>(value->lVal);
    }
}

// WMI gives 64-bit sizes as decimal text; the records keep whole GiB.
void ReadGiB(IWbemClassObject* object, const char16_t* name, std::uint64_t& field)
{
    const Property property(object, name);
    const VARIANT* value = property.As(VT_BSTR);
    ULONG64 bytes = 0;
    if (value != nullptr && value->bstrVal != nullptr &&
        SUCCEEDED(VarUI8FromStr(value->bstrVal, 0, LOCALE_NOUSEROVERRIDE, &bytes))) {
        // The shift divides by 2^30 and drops the remainder: 500107862016 bytes become 465, and
        // anything below 1 GiB becomes 0. Text that does not parse never gets here, so the field
        // keeps its value.
        field = bytes >> 30;
    }
}

// MHz from WMI, GHz in the record.
void ReadGHz(IWbemClassObject* object, const char16_t* name, double& field)
{
    std::uint32_t megahertz = 0;
    const Property property(object, name);
    if (const VARIANT* value = property.As(VT_I4)) {
        megahertz = static_cast<std::uint32_t>(value->lVal);
        // Dividing as double keeps the fraction: 3600 MHz gives 3.6, where integer division would
        // give 3.
        field = static_cast<double>(megahertz) / 1000.0;
    }
}

// Hands each object of the enumerator to `read`, then releases the enumerator.
// The result of Next is not examined: no object returned ends the loop.
template <class Read>
void ForEachObject(IEnumWbemClassObject* enumerator, Read read)
{
    // Attach takes over the reference query() returned without adding one, so the enumerator is
    // released exactly once, even when read throws.
    const ComPtr<IEnumWbemClassObject> owned = ComPtr<IEnumWbemClassObject>::Attach(enumerator);
    for (;;) {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        // query() asks for an immediate return, so results may still be on their way; this waits
        // without a time limit for one object at a time.
        owned->Next(WBEM_INFINITE, 1, &object, &returned);
        if (returned == 0) {
            return;
        }
        // Releases the object at the end of each pass; read must copy what it needs and not keep
        // the pointer.
        const ComPtr<IWbemClassObject> held = ComPtr<IWbemClassObject>::Attach(object);
        read(held.Get());
    }
}

}  // namespace

// All objects write into the one record, so if the query yields several, the last one to supply a
// property decides that field; with none, the record stays at its defaults. When query() raises,
// it has already closed the client, so no further reader may be called on it.
OperatingSystemInfo WMIC::getOperatingSystem()
{
    OperatingSystemInfo info;
    ForEachObject(query(u"Win32_OperatingSystem"), [&](IWbemClassObject* object) {
        ReadText(object, u"Caption", info.name);
        ReadText(object, u"BuildNumber", info.buildNumber);
        ReadText(object, u"Version", info.version);
        // Kept as the text WMI supplies, not parsed into a date.
        ReadText(object, u"InstallDate", info.installDate);
        ReadText(object, u"OSArchitecture", info.osArchitecture);
        ReadText(object, u"RegisteredUser", info.registeredUser);
        ReadText(object, u"SerialNumber", info.serialNumber);
    });
    return info;
}

// Gives one record per object in the order the enumerator delivers them, and an empty list when
// there are none.
std::vector<VideoControllerInfo> WMIC::getVideoControllers()
{
    std::vector<VideoControllerInfo> list;
    ForEachObject(query(u"Win32_VideoController"), [&](IWbemClassObject* object) {
        // A fresh record for each object, so that a property missing here stays empty instead of
        // showing the previous controller's value.
        VideoControllerInfo info;
        ReadText(object, u"Name", info.name);
        ReadText(object, u"PNPDeviceID", info.deviceID);
        ReadText(object, u"Description", info.desc);
        ReadText(object, u"DriverVersion", info.driverVersion);
        list.push_back(std::move(info));
    });
    return list;
}

std::vector<DiskDriveInfo> WMIC::getDiskDrives()
{
    std::vector<DiskDriveInfo> list;
    ForEachObject(query(u"Win32_DiskDrive"), [&](IWbemClassObject* object) {
        DiskDriveInfo info;
        ReadText(object, u"Caption", info.name);
        ReadText(object, u"PNPDeviceID", info.deviceID);
        ReadText(object, u"SerialNumber", info.serialNumber);
        // A drive that reports no size is still listed, with size 0.
        ReadGiB(object, u"Size", info.size);
        list.push_back(std::move(info));
    });
    return list;
}

// Fills a single record the way getOperatingSystem does, later objects overwriting earlier ones
// field by field.
BaseBoardInfo WMIC::getBaseBoard()
{
    BaseBoardInfo info;
    ForEachObject(query(u"Win32_BaseBoard"), [&](IWbemClassObject* object) {
        ReadText(object, u"Name", info.name);
        ReadText(object, u"Manufacturer", info.manufacturer);
        ReadText(object, u"Product", info.product);
        ReadText(object, u"Version", info.version);
        ReadText(object, u"SerialNumber", info.serialNumber);
    });
    return info;
}

BiosInfo WMIC::getBios()
{
    BiosInfo info;
    ForEachObject(query(u"Win32_BIOS"), [&](IWbemClassObject* object) {
        ReadText(object, u"Manufacturer", info.manufacturer);
        ReadText(object, u"ReleaseDate", info.releaseDate);
        ReadText(object, u"SerialNumber", info.serialNumber);
    });
    return info;
}

// Each object keeps its own entry and capacity; a caller that wants the total has to add up the
// sizes, each already rounded down to whole GiB.
std::vector<PhysicalMemoryInfo> WMIC::getPhysicalMemory()
{
    std::vector<PhysicalMemoryInfo> list;
    ForEachObject(query(u"Win32_PhysicalMemory"), [&](IWbemClassObject* object) {
        PhysicalMemoryInfo info;
        ReadText(object, u"Name", info.name);
        ReadText(object, u"Manufacturer", info.manufacturer);
        ReadText(object, u"SerialNumber", info.serialNumber);
        ReadUInt32(object, u"Speed", info.speed);
        ReadGiB(object, u"Capacity", info.size);
        list.push_back(std::move(info));
    });
    return list;
}

// Core and thread counts belong to the single entry, so a machine with several processor objects
// needs them summed over the list.
std::vector<ProcessorInfo> WMIC::getProcessors()
{
    std::vector<ProcessorInfo> list;
    ForEachObject(query(u"Win32_Processor"), [&](IWbemClassObject* object) {
        ProcessorInfo info;
        ReadText(object, u"Name", info.name);
        ReadText(object, u"Description", info.desc);
        ReadText(object, u"Manufacturer", info.manufacturer);
        ReadUInt32(object, u"NumberOfCores", info.numberOfCores);
        // The class has no such property: the field stays empty, as it does
        // on the platform.
        ReadText(object, u"ProcessId", info.processID);
        ReadUInt32(object, u"ThreadCount", info.threadCount);
        ReadGHz(object, u"MaxClockSpeed", info.maxClockSpeed);
        list.push_back(std::move(info));
    });
    return list;
}
