#pragma once
// The platform's own library, which stands in for the system's libraries.

#include <string_view>

namespace veyra::platform {

// Whether a library name with its extension ("KERNEL32.dll",
// "C:\Windows\System32\shell32.dll") names one of the system libraries this
// platform provides.
bool IsSystemLibrary(std::string_view name);

// A new reference to the platform library for dlclose to drop, or null when the
// host cannot give one.
void* OpenPlatformLibrary();

}  // namespace veyra::platform
