#pragma once
// One object of a management class as a source reads it from the machine: a
// value or NULL for each property its class defines.

#include "platform/wmi/Wbem.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veyra::platform::wmi {

struct PropertyDefinition {
    std::u16string_view name;
    CIMTYPE type;
};

// NULL, text (strings, date-times and 64-bit numbers travel as text, as the
// platform gives them) or a 32-bit number.
using PropertyValue = std::variant<std::monostate, std::u16string, std::int32_t>;

class ManagementObject {
public:
    explicit ManagementObject(std::span<const PropertyDefinition> properties);

    // UTF-8 text from the machine; nullopt leaves the property NULL.
    void SetText(std::u16string_view property, const std::optional<std::string>& text);
    void SetUInt32(std::u16string_view property, std::optional<std::uint32_t> number);
    // A 64-bit number is given as its decimal text.
    void SetUInt64(std::u16string_view property, std::optional<std::uint64_t> number);

    std::span<const PropertyDefinition> Properties() const { return properties_; }
    // The index of a property, its name compared without regard to case, as
    // WMI compares names; nullopt for a name the class does not define.
    std::optional<std::size_t> Find(std::u16string_view property) const;
    const PropertyValue& Value(std::size_t index) const { return values_[index]; }

private:
    std::size_t Index(std::u16string_view property) const;

    std::span<const PropertyDefinition> properties_;
    std::vector<PropertyValue> values_;
};

// Whether two names are the same to WMI, which ignores the case of letters.
bool SameName(std::u16string_view a, std::u16string_view b);

}  // namespace veyra::platform::wmi
