#include "platform/wmi/ManagementObject.h"

#include "platform/text/StringConversion.h"

#include <stdexcept>

namespace veyra::platform::wmi {
namespace {

char16_t Folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Folded(a[i]) != Folded(b[i])) {
            return false;
        }
    }
    return true;
}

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
    values_[index] = text ? PropertyValue(WideFromUtf8(*text)) : PropertyValue();
}

void ManagementObject::SetUInt32(std::u16string_view property, std::optional<std::uint32_t> number)
{
    const std::size_t index = Index(property);
    // The platform hands unsigned 32-bit properties out as VT_I4.
    values_[index] = number ? PropertyValue(static_cast<std::int32_t>(*number)) : PropertyValue();
}

void ManagementObject::SetUInt64(std::u16string_view property, std::optional<std::uint64_t> number)
{
    SetText(property, number ? std::optional(std::to_string(*number)) : std::nullopt);
}

std::u16string WideFromUtf8(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), units);
    return wide;
}

}  // namespace veyra::platform::wmi
