#pragma once
// The packages staged on this machine: C:\Program Files\WindowsApps holds one
// folder per package, named after the package's full name, with the package's
// metadata in its file "metadata" (a key file):
//
//   [Application]
//   name=Tavrel.VeyraControl
//   command=bin/veyra-ctl      (the program that runs the package, below its folder)
//   [Package]
//   publisher=CN=Tavrel
//   version=1.0.0.0
//   architecture=x64           (x86, x64, arm, arm64 or neutral; neutral when left out)
//   resource-id=               (optional)
//   origin=DeveloperUnsigned   (a PackageOrigin name without its prefix; optional)

#include "platform/appmodel/AppModel.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veyra::platform::appmodel {

inline constexpr char16_t kPackageStore[] = u"C:\\Program Files\\WindowsApps";
inline constexpr char kPackageMetadata[] = "metadata";

struct PackageIdentity {
    std::u16string name;
    std::u16string publisher;
    std::u16string publisherId;
    std::u16string resourceId;
    PACKAGE_VERSION version{};
    UINT32 architecture = PROCESSOR_ARCHITECTURE_NEUTRAL;
    std::optional<PackageOrigin> origin;
    std::string command;           // relative to the folder; may be empty
    std::filesystem::path folder;  // the host folder of the staged package

    // Name_Major.Minor.Build.Revision_architecture_resourceId_publisherId
    std::u16string FullName() const;
    // Name_publisherId
    std::u16string FamilyName() const;
};

// The identity a package's metadata describes; nullopt when the text is no
// key file or a field is missing or malformed (names of 3 to 50 letters,
// digits, dots and hyphens; four version parts of 0 to 65535).
std::optional<PackageIdentity> ParsePackageMetadata(std::string_view text);

// The package staged under this full name; nullopt for a malformed full name,
// a missing folder or metadata, or a folder whose metadata gives another name.
std::optional<PackageIdentity> StagedPackage(std::u16string_view fullName);

// The staged package of the family with the highest version; nullopt when
// none is staged.
std::optional<PackageIdentity> LatestStagedPackage(std::u16string_view familyName);

// The staged package whose folder this host folder is.
std::optional<PackageIdentity> StagedPackageInFolder(const std::filesystem::path& hostFolder);

}  // namespace veyra::platform::appmodel
