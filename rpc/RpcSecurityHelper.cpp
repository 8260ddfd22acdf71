/*
 * Works out who is calling over RPC by turning the client's process id into a process handle, an
 * executable path and either a package identity or a version record. SetupClientInformation drives
 * the work: it opens process and token first, impersonates the client second, fills at most one
 * record and reverts last. It relies on the RPC runtime's current call, so it has to run on the
 * thread that serves that call. GetClientInformation then hands out what was stored. No code here
 * clears the stored path or records, so one helper object describes one call.
 */
#include "rpc/RpcSecurityHelper.h"

#include "diagnostics/Log.h"
#include "diagnostics/TextConversion.h"
#include "platform/appmodel/AppModel.h"
#include "platform/resources/VersionInfo.h"
#include "platform/rpc/CallAttributes.h"
#include "platform/security/ClientIdentity.h"
#include "platform/security/Process.h"
#include "platform/security/Token.h"
#include "platform/shell/PathFunctions.h"
#include "rpc/ConsoleLines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

using veyra::Severity;

namespace Tavrel::Veyra::RpcServer {
namespace {

// Counts characters including the terminator: 260, so a path or name of up to 259 fits. The path
// and name buffers below share it.
constexpr DWORD kPathBuffer = MAX_PATH;

std::u16string ToText(unsigned number)
{
    return Utf8ToWide(std::to_string(number));
}

// Needed because building a std::u16string from a null pointer is undefined; an absent package
// field becomes an empty string instead.
std::u16string TextOrEmpty(PCWSTR text)
{
    return text == nullptr ? std::u16string() : std::u16string(text);
}

}  // namespace

// The null check stands before the try block, so its exception reaches the caller, while those
// thrown inside are logged and swallowed. context is tested but not otherwise used: the identity
// comes from the call being served on this thread. A caller without a package identity falls
// through to the version resource of its executable.
void RpcSecurityHelper::SetupClientInformation(void* context)
{
    WriteConsole(stdout, u"In RpcSecurityHelper::SetupClientInformation\n");
    VEYRA_LOG(Severity::Info) << "In RpcSecurityHelper::SetupClientInformation";
    if (context == nullptr) {
        throw std::system_error(ERROR_ACCESS_DENIED, std::generic_category(),
                                "Context can't be NULL.");
    }

    // Becomes true only after RpcImpersonateClient succeeds, so the revert at the end is skipped
    // when there is nothing to undo.
    bool impersonating = false;
    try {
        DWORD processId = 0;
        // Asked here for its status alone; OpenCallerProcess queries the id again for itself.
        const RPC_STATUS pidStatus = GetPIDOfCaller(processId);
        if (pidStatus != RPC_S_OK) {
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - GetPIDOfCaller");
        }
        const ScopedHandle process = OpenCallerProcess();
        if (pidStatus == RPC_S_OK && !process.empty()) {
            std::array<WCHAR, kPathBuffer> path{};
            if (K32GetModuleFileNameExW(process.get(), nullptr, path.data(), kPathBuffer) != 0) {
                modulePath = path.data();
            } else {
                VEYRA_REPORT_IDENTIFICATION(
                    u"Security - SetupClientInformation error - GetModuleFileNameEx failed");
            }
        } else {
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - OpenProcess "
                u"yielded null or invalid handle");
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - GetModuleFileNameEx failed");
        }

        // Opened before the impersonation below, so the access check does not run as the client.
        // For an empty process the token is empty as well, and the next test skips the package
        // part.
        const ScopedHandle token(OpenQueryToken(process));
        if (modulePath.empty() || token.empty()) {
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - "
                u"OpenProcessToken yielded null or invalid handle");
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - Failed to impersonate client");
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - GetPackageId failed");
        } else if (RpcImpersonateClient(nullptr) != RPC_S_OK) {
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - Failed to impersonate client");
            VEYRA_REPORT_IDENTIFICATION(
                u"Security - SetupClientInformation error - GetPackageId failed");
        } else {
            impersonating = true;
            // From here on the thread acts as the client.
            [&] {
                // The lambda lets a failed step leave the package part alone; the summary output
                // and the revert further down still run. The first GetPackageId call passes no
                // buffer: ERROR_INSUFFICIENT_BUFFER means that an identity exists and that length
                // now holds its size in bytes.
                UINT32 length = 0;
                if (GetPackageId(process.get(), &length, nullptr) != ERROR_INSUFFICIENT_BUFFER) {
                    // Every desktop program passes here: it has no package identity.
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation error - GetPackageId failed");
                    return;
                }
                // Created before the identity is read, so its presence alone marks the caller as
                // packaged. If a later step returns early, the record stays partly filled,
                // GetClientInformation still returns it and the desktop branch is not taken.
                uwpInformation = std::make_shared<UwpInformation>();
                std::vector<BYTE> identity(length);
                if (GetPackageId(process.get(), &length, identity.data()) != ERROR_SUCCESS ||
                    identity.size() < sizeof(PACKAGE_ID)) {
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation error - Rpc Server Access Denied");
                    return;
                }
                // Only the fixed part is copied: the string pointers in id still point into
                // identity, which must live until the names have been copied out.
                PACKAGE_ID id{};
                std::memcpy(&id, identity.data(), sizeof id);
                uwpInformation->publisherId = TextOrEmpty(id.publisherId);
                uwpInformation->packageName = TextOrEmpty(id.name);
                // Joins the two parts into the family name: Sample.App with publisherId
                // 1234567890abc gives Sample.App_1234567890abc.
                uwpInformation->name =
                    uwpInformation->packageName + u"_" + uwpInformation->publisherId;
                uwpInformation->packageFamilyName = uwpInformation->name;
                uwpInformation->majorVersion = id.version.Parts.Major;
                uwpInformation->minorVersion = id.version.Parts.Minor;

                UINT32 fullNameLength = 0;
                if (GetPackageFullNameFromToken(token.get(), &fullNameLength, nullptr) !=
                    ERROR_INSUFFICIENT_BUFFER) {
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation error - "
                        u"GetPackageFullNameFromToken failed (buffer)");
                    return;
                }
                std::u16string fullName(fullNameLength, u'\0');
                if (GetPackageFullNameFromToken(token.get(), &fullNameLength, fullName.data()) !=
                    ERROR_SUCCESS) {
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation error - "
                        u"GetPackageFullNameFromToken failed");
                    return;
                }
                // Passing through c_str() cuts the string at its terminator. With a reported
                // length of 41, fullName holds 40 characters and a null, and the stored name is 40
                // long.
                uwpInformation->fullName = fullName.c_str();
                PackageOrigin origin = PackageOrigin_Unknown;
                // The origin is optional: a failure is reported, and the install path is still
                // looked up.
                if (GetStagedPackageOrigin(uwpInformation->fullName.c_str(), &origin) ==
                    ERROR_SUCCESS) {
                    uwpInformation->origin = origin;
                } else {
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation error - GetStagedPackageOrigin failed");
                }
                uwpInformation->installPath = GetPackageInstallPath(uwpInformation->fullName);
            }();
        }

        if (uwpInformation != nullptr) {
            WriteConsole(stdout, u"Security - SetupClientInformation - UWP = " +
                                     uwpInformation->packageFamilyName + u", Publisher = " +
                                     uwpInformation->publisherId + u", Major Version = " +
                                     ToText(uwpInformation->majorVersion) + u", Minor Version = " +
                                     ToText(uwpInformation->minorVersion) + u"  \r\n");
            VEYRA_LOG(Severity::Info)
                << "Security - SetupClientInformation - UWP = " << uwpInformation->packageFamilyName
                << ", Publisher = " << uwpInformation->publisherId
                << ", Major Version = " << uwpInformation->majorVersion
                << ", Minor Version = " << uwpInformation->minorVersion;
        } else {
            // Reached by desktop callers and also when opening the process, its token or the
            // impersonation failed. With an empty modulePath no version size can be read, so the
            // lambda returns and no record is made. An impersonation that succeeded is still in
            // force here, so the file is read as the client.
            [&] {
                VEYRA_REPORT_IDENTIFICATION(
                    u"Security - SetupClientInformation - getting version of the client.");
                DWORD unused = 0;
                const DWORD size = GetFileVersionInfoSizeW(modulePath.c_str(), &unused);
                if (size == 0) {
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation - Not able to "
                        u"get version of the binary.");
                    return;
                }
                std::vector<BYTE> version(size);
                if (GetFileVersionInfoW(modulePath.c_str(), 0, size, version.data()) != TRUE) {
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation - GetFileVersionInfo failed.");
                    return;
                }
                // Will point into version rather than to memory of its own, so nothing is freed
                // separately and the copy below must happen while version is alive.
                void* fixed = nullptr;
                UINT fixedLength = 0;
                // The length is the block's own word: a short root value is no answer.
                if (VerQueryValueW(version.data(), u"\\", &fixed, &fixedLength) != TRUE ||
                    fixedLength < sizeof(VS_FIXEDFILEINFO)) {
                    VEYRA_REPORT_IDENTIFICATION(
                        u"Security - SetupClientInformation - VerQueryValue failed.");
                    return;
                }
                VS_FIXEDFILEINFO info{};
                std::memcpy(&info, fixed, sizeof info);
                win32Information = std::make_shared<Win32Information>();
                // The product version packs two 16-bit numbers: 0x00020005 gives major 2 from the
                // high half and minor 5 from the low half.
                win32Information->majorVersion =
                    static_cast<std::uint16_t>(info.dwProductVersionMS >> 16);
                win32Information->minorVersion =
                    static_cast<std::uint16_t>(info.dwProductVersionMS & 0xFFFF);
                win32Information->modulePath = modulePath;
                // Opens the caller's process once more instead of cutting the name out of
                // modulePath. If that fails the name is empty, yet the record is kept.
                win32Information->name = GetCallerProcessName();
                win32Information->processName = win32Information->name;
                WriteConsole(stdout, u"Security - SetupClientInformation - Win32 Path = " +
                                         win32Information->modulePath + u", Major Version = " +
                                         ToText(win32Information->majorVersion) +
                                         u", Minor Version = " +
                                         ToText(win32Information->minorVersion) + u" \r\n");
                VEYRA_LOG(Severity::Error)
                    << "Security - SetupClientInformation -  Win32 Path = "
                    << win32Information->modulePath
                    << ", Major Version = " << win32Information->majorVersion
                    << ", Minor Version = " << win32Information->minorVersion;
            }();
        }
    } catch (const std::exception& error) {
        const std::u16string text = Utf8ToWide(error.what());
        WriteConsole(stdout, u"RpcSecurityHelper::SetupClientInformation - " + text + u"  \r\n");
        VEYRA_LOG(Severity::Error)
            << "RpcSecurityHelper::SetupClientInformation - " << error.what();
    }

    // Placed after the try block so that it also runs when an exception was caught midway;
    // otherwise this thread would go on acting as the client.
    if (impersonating && RpcRevertToSelf() != RPC_S_OK) {
        VEYRA_REPORT_IDENTIFICATION(u"Problem while reverting RPC.");
    }
}

ScopedHandle RpcSecurityHelper::OpenCallerProcess()
{
    DWORD processId = 0;
    if (GetPIDOfCaller(processId) != RPC_S_OK) {
        // OpenProcess refuses id 0, so a failed id query takes the same fallback as a process that
        // cannot be opened.
        processId = 0;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (ScopedHandle::IsEmpty(process)) {
        const auto kept = processHandles.find(processId);
        if (kept != processHandles.end()) {
            // ScopedHandle closes what it is given, so a kept handle is duplicated and the one in
            // the map stays open. A failed duplication becomes -1, which ScopedHandle treats as
            // empty.
            HANDLE duplicate = nullptr;
            if (!DuplicateHandle(GetCurrentProcess(), kept->second, GetCurrentProcess(), &duplicate,
                                 PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0)) {
                duplicate = INVALID_HANDLE_VALUE;
            }
            process = duplicate;
        }
    }
    return ScopedHandle(process);
}

RPC_STATUS RpcSecurityHelper::GetPIDOfCaller(DWORD& processId)
{
    // A null binding handle selects the call being served on this thread. The runtime delivers the
    // client's process id in a HANDLE-typed field, hence the cast back to a number. processId is
    // left untouched on failure.
    RPC_CALL_ATTRIBUTES_V3_W attributes{};
    attributes.Version = 3;
    attributes.Flags = RPC_QUERY_CLIENT_PID;
    const RPC_STATUS status = RpcServerInqCallAttributesW(nullptr, &attributes);
    if (status == RPC_S_OK) {
        processId = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(attributes.ClientPID));
    }
    return status;
}

std::u16string RpcSecurityHelper::GetCallerModulePath()
{
    const ScopedHandle process = OpenCallerProcess();
    if (process.empty()) {
        return {};
    }
    std::array<WCHAR, kPathBuffer> path{};
    if (K32GetModuleFileNameExW(process.get(), nullptr, path.data(), kPathBuffer) == 0) {
        return {};
    }
    return path.data();
}

std::u16string RpcSecurityHelper::GetCallerProcessName()
{
    const std::u16string path = GetCallerModulePath();
    if (path.empty()) {
        return {};
    }
    const WCHAR* fileName = PathFindFileNameW(path.c_str());
    if (fileName == nullptr || *fileName == u'\0') {
        return {};
    }
    std::array<WCHAR, kPathBuffer> name{};
    const std::u16string_view file(fileName);
    // Copies at most 259 characters into a zero-filled buffer, which leaves a terminator for
    // PathCchRemoveExtension. For C:\Tools\player.v2.exe the file name is player.v2.exe and the
    // result player.v2.
    std::copy_n(file.begin(), std::min(file.size(), name.size() - 1), name.begin());
    PathCchRemoveExtension(name.data(), name.size());
    return name.data();
}

std::shared_ptr<ClientInformation> RpcSecurityHelper::GetClientInformation() const
{
    if (uwpInformation != nullptr) {
        return uwpInformation;
    }
    return win32Information;
}

// Both failures give null, which a ScopedHandle built from the result takes as empty, so callers
// need no separate error path.
HANDLE OpenQueryToken(const ScopedHandle& process)
{
    if (process.empty()) {
        return nullptr;
    }
    HANDLE token = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY, &token)) {
        return nullptr;
    }
    return token;
}

std::u16string GetPackageInstallPath(const std::u16string& packageFullName)
{
    if (packageFullName.empty()) {
        return {};
    }
    // The sizing call is judged by length, not by its status: ERROR_INSUFFICIENT_BUFFER is its
    // normal outcome, and a length of 0 means there is nothing to read.
    UINT32 length = 0;
    GetPackagePathByFullName(packageFullName.c_str(), &length, nullptr);
    if (length == 0) {
        WriteConsole(stderr, u"Problem while finding out the size of the buffer.\n");
        return {};
    }
    std::u16string path(length, u'\0');
    if (GetPackagePathByFullName(packageFullName.c_str(), &length, path.data()) != ERROR_SUCCESS) {
        WriteConsole(stderr, u"Problem while finding the full path for the package.\n");
        return {};
    }
    return path.c_str();
}

}  // namespace Tavrel::Veyra::RpcServer
