// The application model's calls over the package identity of processes and
// the package store.

#include "platform/appmodel/AppModel.h"
#include "platform/appmodel/PackageStore.h"
#include "platform/appmodel/ProcessPackage.h"
#include "platform/com/HResult.h"
#include "platform/security/Token.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using veyra::platform::appmodel::PackageIdentity;

// Hands a text out with its terminator, as the package calls do.
LONG CopyText(const std::u16string& text, UINT32* length, PWSTR buffer)
{
    // Counts the terminator: "abc" needs 4 characters.
    const auto needed = static_cast<UINT32>(text.size() + 1);
    // A null buffer is a size query, and *length is then not read, so the caller need not set it
    // first. Success and failure both leave the needed length in *length.
    if (buffer == nullptr || *length < needed) {
        *length = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    *length = needed;
    return ERROR_SUCCESS;
}

// PACKAGE_ID followed by name, publisher, resource id (left out when empty)
// and publisher id, each with its terminator.
LONG WritePackageId(const PackageIdentity& identity, UINT32* bufferLength, BYTE* buffer)
{
    // Built in a local first: the caller's buffer is not touched until the total size is known to
    // fit.
    PACKAGE_ID id{};
    id.processorArchitecture = identity.architecture;
    id.version = identity.version;
    struct Field {
        const std::u16string* text;
        PWSTR* pointer;
    };
    std::vector<Field> fields{{&identity.name, &id.name}, {&identity.publisher, &id.publisher}};
    // Without this field the pointer keeps the null it got from id{}, which is how a caller tells
    // that there is no resource id.
    if (!identity.resourceId.empty()) {
        fields.push_back({&identity.resourceId, &id.resourceId});
    }
    fields.push_back({&identity.publisherId, &id.publisherId});

    // Bytes, not characters. With 8-byte pointers the structure takes 48; name "abc" adds 8,
    // publisher "CN=x" 10 and a 13-character publisher id 28, so 94 are needed.
    std::size_t needed = sizeof(PACKAGE_ID);
    for (const Field& field : fields) {
        needed += (field.text->size() + 1) * sizeof(char16_t);
    }
    if (buffer == nullptr || *bufferLength < needed) {
        *bufferLength = static_cast<UINT32>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // The strings follow the structure without gaps, in the order of `fields`. The pointers lead
    // into this very buffer, so a caller that copies the bytes elsewhere still has pointers to the
    // old place.
    BYTE* at = buffer + sizeof(PACKAGE_ID);
    for (const Field& field : fields) {
        const std::size_t bytes = (field.text->size() + 1) * sizeof(char16_t);
        *field.pointer = reinterpret_cast<PWSTR>(at);
        std::memcpy(at, field.text->c_str(), bytes);
        at += bytes;
    }
    // Comes last because the loop above fills in the pointers of `id`. A byte copy makes no demand
    // on the alignment of the caller's buffer.
    std::memcpy(buffer, &id, sizeof id);
    *bufferLength = static_cast<UINT32>(needed);
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" LONG GetPackageId(HANDLE hProcess, UINT32* bufferLength, BYTE* buffer)
{
    if (bufferLength == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD error = ERROR_SUCCESS;
    const auto process = veyra::platform::UseProcessHandle(
        hProcess, PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, error);
    if (process == nullptr) {
        return static_cast<LONG>(error);
    }
    LONG packageError = ERROR_SUCCESS;
    // Nothing is kept between calls: the size query and the call that follows it each look the
    // identity up afresh, so the second can still fail or need another size.
    const auto identity = veyra::platform::appmodel::ProcessPackage(*process, packageError);
    if (!identity) {
        return packageError;
    }
    return WritePackageId(*identity, bufferLength, buffer);
}

extern "C" LONG GetPackageFullNameFromToken(HANDLE token, UINT32* packageFullNameLength,
                                            PWSTR packageFullName)
{
    if (packageFullNameLength == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD error = ERROR_SUCCESS;
    const auto object = veyra::platform::UseTokenHandle(token, TOKEN_QUERY, error);
    if (object == nullptr) {
        return static_cast<LONG>(error);
    }
    LONG packageError = ERROR_SUCCESS;
    // The token only leads to its process; from there the lookup is the one GetPackageId makes,
    // with the same errors.
    const auto identity =
        veyra::platform::appmodel::ProcessPackage(*object->Process(), packageError);
    if (!identity) {
        return packageError;
    }
    return CopyText(identity->FullName(), packageFullNameLength, packageFullName);
}

extern "C" LONG GetStagedPackageOrigin(PCWSTR packageFullName, PackageOrigin* origin)
{
    if (packageFullName == nullptr || origin == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const auto identity = veyra::platform::appmodel::StagedPackage(packageFullName);
    // A package that is not staged and one without a known origin get the same answer, and *origin
    // stays as it was.
    if (!identity || !identity->origin) {
        return ERROR_NOT_FOUND;
    }
    *origin = *identity->origin;
    return ERROR_SUCCESS;
}

extern "C" LONG GetPackagePathByFullName(PCWSTR packageFullName, UINT32* pathLength, PWSTR path)
{
    if (packageFullName == nullptr || pathLength == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const auto identity = veyra::platform::appmodel::StagedPackage(packageFullName);
    if (!identity) {
        return ERROR_NOT_FOUND;
    }
    // Built from the Windows store path, since identity->folder is a host path. The given name can
    // be used as it stands because StagedPackage accepts it only when it equals the full name in
    // the metadata.
    const std::u16string folder = std::u16string(veyra::platform::appmodel::kPackageStore) + u"\\" +
                                  std::u16string(packageFullName);
    return CopyText(folder, pathLength, path);
}
