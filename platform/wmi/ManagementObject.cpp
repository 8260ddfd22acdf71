/*
 * Holds one object's values in a vector parallel to its class's property definitions, so one index
 * serves both. The setters find that index by name and throw on an unknown one, while Find reports
 * it as nullopt for names that come from callers.
 */
#include "platform/wmi/ManagementObject.h"

#include "platform/text/CaseFolding.h"
#include "platform/text/Utf.h"

#include <stdexcept>

namespace veyra::platform::wmi {

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return EqualIgnoringCase(a, b);
}

// Only a view of the definitions is kept, so the table must outlive the object and its copies.
// Each value starts as NULL until a setter fills it.
ManagementObject::ManagementObject(std::span<const PropertyDefinition> properties)
    : properties_(properties), values_(properties.size())
{
}

std::optional<std::size_t> ManagementObject::Find(std::u16string_view property) const
{
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        if (SameName(properties_[i].name, property)) {
            return i;
        }
    }
    return std::nullopt;
}

// A source names only properties of its own class.
std::size_t ManagementObject::Index(std::u16string_view property) const
{
    const std::optional<std::size_t> index = Find(property);
    if (!index) {
        throw std::logic_error("property not in the class");
    }
    return *index;
}

void ManagementObject::SetText(std::u16string_view property, const std::optional<std::string>& text)
{
    const std::size_t index = Index(property);
    values_[index] = text ? PropertyValue(Utf8ToUtf16(*text)) : PropertyValue();
}

void ManagementObject::SetUInt32(std::u16string_view property, std::optional<std::uint32_t> number)
{
    // The bits are kept but the sign is not: 4294967295 is stored as -1, and a reader must convert
    // back to unsigned.
    const std::size_t index = Index(property);
    // The platform hands unsigned 32-bit properties out as VT_I4.
    values_[index] = number ? PropertyValue(static_cast<std::int32_t>(*number)) : PropertyValue();
}

void ManagementObject::SetUInt64(std::u16string_view property, std::optional<std::uint64_t> number)
{
    SetText(property, number ? std::optional(std::to_string(*number)) : std::nullopt);
}

}  // namespace veyra::platform::wmi
