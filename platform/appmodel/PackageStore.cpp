/*
 * Finds packages in the store folder and turns their metadata into a PackageIdentity.
 * StagedPackage is the centre: it checks the full name, reads the metadata below that folder, has
 * ParsePackageMetadata validate it and accepts the result only if it spells the same full name
 * again. The searches by family and by host folder derive a full name from a folder name and go
 * through StagedPackage too, so they apply the same checks. Nothing is cached; each query reads
 * the disk.
 */
#include "platform/appmodel/PackageStore.h"

#include "platform/appmodel/KeyFile.h"
#include "platform/appmodel/PublisherId.h"
#include "platform/prefix/WindowsPath.h"
#include "platform/security/ProcFiles.h"
#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace veyra::platform::appmodel {
namespace {

constexpr std::size_t kMetadataLimit = 64 * 1024;
// Counted in UTF-8 bytes, as the check runs before the text is converted.
constexpr std::size_t kPublisherLimit = 8192;

struct NamedValue {
    const char* text;
    UINT32 value;
};

// Read in both directions: name to value when metadata is parsed, value to name when a full name
// is built. A new architecture needs one entry here, with a value no other entry has.
constexpr std::array kArchitectures{
    NamedValue{"x86", PROCESSOR_ARCHITECTURE_INTEL},
    NamedValue{"x64", PROCESSOR_ARCHITECTURE_AMD64},
    NamedValue{"arm", PROCESSOR_ARCHITECTURE_ARM},
    NamedValue{"arm64", PROCESSOR_ARCHITECTURE_ARM64},
    NamedValue{"neutral", PROCESSOR_ARCHITECTURE_NEUTRAL},
};

constexpr std::array kOrigins{
    NamedValue{"Unknown", PackageOrigin_Unknown},
    NamedValue{"Unsigned", PackageOrigin_Unsigned},
    NamedValue{"Inbox", PackageOrigin_Inbox},
    NamedValue{"Store", PackageOrigin_Store},
    NamedValue{"DeveloperUnsigned", PackageOrigin_DeveloperUnsigned},
    NamedValue{"DeveloperSigned", PackageOrigin_DeveloperSigned},
    NamedValue{"LineOfBusiness", PackageOrigin_LineOfBusiness},
};

// The match is exact and case-sensitive: "X64" finds nothing.
template <std::size_t N>
std::optional<UINT32> ValueNamed(const std::array<NamedValue, N>& table, const std::string& text)
{
    for (const NamedValue& entry : table) {
        if (text == entry.text) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// Letters, digits, dots and hyphens: the characters of package names.
bool IsNameText(std::string_view text, std::size_t shortest, std::size_t longest)
{
    return text.size() >= shortest && text.size() <= longest &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
           });
}

std::optional<PACKAGE_VERSION> ParseVersion(std::string_view text)
{
    std::array<USHORT, 4> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The last condition ties the dots to the position: the first three parts must be followed
        // by one, the fourth must not. "1.2.3" fails at its third part, "1.2.3.4.5" at its fourth.
        // Comparing `end` refuses trailing characters as in "1a".
        if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
            value > 0xFFFF || (i < 3) == (dot == std::string_view::npos)) {
            return std::nullopt;
        }
        parts[i] = static_cast<USHORT>(value);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    PACKAGE_VERSION version{};
    version.Parts.Major = parts[0];
    version.Parts.Minor = parts[1];
    version.Parts.Build = parts[2];
    version.Parts.Revision = parts[3];
    return version;
}

std::u16string Decimal(USHORT value)
{
    return Utf8ToUtf16(std::to_string(value));
}

std::u16string ArchitectureText(UINT32 architecture)
{
    for (const NamedValue& entry : kArchitectures) {
        if (entry.value == architecture) {
            return Utf8ToUtf16(entry.text);
        }
    }
    return u"neutral";
}

std::filesystem::path StoreFolder()
{
    return MapWindowsPath(std::u16string_view(kPackageStore)).path;
}

// Resolves symbolic links; an empty path stands for failure, such as a folder that does not exist,
// and callers must test for it.
std::filesystem::path Canonical(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? std::filesystem::path() : canonical;
}

}  // namespace

std::u16string PackageIdentity::FullName() const
{
    return name + u"_" + Decimal(version.Parts.Major) + u"." + Decimal(version.Parts.Minor) + u"." +
           Decimal(version.Parts.Build) + u"." + Decimal(version.Parts.Revision) + u"_" +
           ArchitectureText(architecture) + u"_" + resourceId + u"_" + publisherId;
}

std::u16string PackageIdentity::FamilyName() const
{
    return name + u"_" + publisherId;
}

std::optional<PackageIdentity> ParsePackageMetadata(std::string_view text)
{
    const std::optional<KeyFile> file = KeyFile::Parse(text);
    if (!file) {
        return std::nullopt;
    }
    const auto name = file->Value("Application", "name");
    const auto publisher = file->Value("Package", "publisher");
    const auto versionText = file->Value("Package", "version");
    const auto architecture = file->Value("Package", "architecture").value_or("neutral");
    const auto resourceId = file->Value("Package", "resource-id").value_or("");
    const auto originText = file->Value("Package", "origin");
    const auto command = file->Value("Application", "command").value_or("");
    const std::filesystem::path commandPath(command);
    // The command has to stay below the package folder. Whole path components are compared, so
    // "bin/../x" is refused while "..bin/x" passes; a missing command is the empty path and passes
    // as well.
    if (commandPath.is_absolute() ||
        std::any_of(commandPath.begin(), commandPath.end(),
                    [](const std::filesystem::path& part) { return part == ".."; })) {
        return std::nullopt;
    }
    if (!name || !IsNameText(*name, 3, 50) || !publisher || publisher->empty() ||
        publisher->size() > kPublisherLimit || !versionText ||
        (!resourceId.empty() && !IsNameText(resourceId, 1, 30))) {
        return std::nullopt;
    }
    const auto version = ParseVersion(*versionText);
    const auto architectureValue = ValueNamed(kArchitectures, architecture);
    if (!version || !architectureValue) {
        return std::nullopt;
    }
    PackageIdentity identity;
    identity.name = Utf8ToUtf16(*name);
    identity.publisher = Utf8ToUtf16(*publisher);
    // Derived from the publisher, never read from the metadata, so the id in a full name has to
    // match the publisher given there.
    identity.publisherId = PublisherId(identity.publisher);
    identity.resourceId = Utf8ToUtf16(resourceId);
    identity.version = *version;
    identity.architecture = *architectureValue;
    identity.command = command;
    // An origin that is not in the table does not spoil the package; it stays unset, as if the
    // line were left out.
    if (originText) {
        if (const auto origin = ValueNamed(kOrigins, *originText)) {
            identity.origin = static_cast<PackageOrigin>(*origin);
        }
    }
    return identity;
}

std::optional<PackageIdentity> StagedPackage(std::u16string_view fullName)
{
    // A full name becomes a folder name: only its own characters, never a
    // separator or a name that climbs.
    const std::string name = Utf16ToUtf8(fullName);
    // Dots are legal in names, so "." and ".." must be excluded by hand. 255 bytes is the longest
    // file name on Linux.
    const bool plain = !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return IsNameText(std::string_view(&c, 1), 1, 1) || c == '_';
                       });
    if (!plain) {
        return std::nullopt;
    }
    const std::filesystem::path folder = StoreFolder() / name;
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return std::nullopt;
    }
    const std::optional<std::string> text =
        ReadSmallFile(folderFd, kPackageMetadata, kMetadataLimit);
    close(folderFd);
    if (!text) {
        return std::nullopt;
    }
    std::optional<PackageIdentity> identity = ParsePackageMetadata(*text);
    // A renamed folder, or metadata edited to another version or architecture, fails here: the
    // folder name and the metadata must agree in every part.
    if (!identity || identity->FullName() != fullName) {
        return std::nullopt;
    }
    identity->folder = folder;
    return identity;
}

std::optional<PackageIdentity> LatestStagedPackage(std::u16string_view familyName)
{
    std::optional<PackageIdentity> latest;
    std::error_code error;
    // If the store cannot be opened, `error` takes the failure and the loop has no entries, so the
    // result is nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(StoreFolder(), error)) {
        std::optional<PackageIdentity> identity =
            StagedPackage(Utf8ToUtf16(entry.path().filename().string()));
        // The strict comparison keeps the first found of equal versions, for example x86 and x64
        // builds of one release; directory order is unspecified, so which one that is may vary.
        if (identity && identity->FamilyName() == familyName &&
            (!latest || identity->version.Version > latest->version.Version)) {
            latest = std::move(identity);
        }
    }
    return latest;
}

std::optional<PackageIdentity> StagedPackageInFolder(const std::filesystem::path& hostFolder)
{
    const std::filesystem::path folder = Canonical(hostFolder);
    const std::filesystem::path store = Canonical(StoreFolder());
    // Both sides are resolved, so a link to a package folder is recognised. Only a direct child of
    // the store counts, not the store itself or a folder deeper inside a package.
    if (folder.empty() || store.empty() || folder.parent_path() != store) {
        return std::nullopt;
    }
    std::optional<PackageIdentity> identity =
        StagedPackage(Utf8ToUtf16(folder.filename().string()));
    if (identity) {
        // Replaces the path from StagedPackage with the resolved one, so that ProcessPackage
        // compares the executable against a path without links.
        identity->folder = folder;
    }
    return identity;
}

}  // namespace veyra::platform::appmodel
