/*
 * Looks up the login name of the user the calling thread acts for in the system's user database
 * and returns it as UTF-16 in the caller's buffer.
 */
#include "platform/security/UserName.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/security/ClientIdentity.h"
#include "platform/text/Utf.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr DWORD ERROR_NONE_MAPPED = 1332;

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace

extern "C" BOOL GetUserNameW(LPWSTR lpBuffer, DWORD* pcbBuffer)
{
    if (lpBuffer == nullptr || pcbBuffer == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, hence the fallback size. The strings of entry
    // point into scratch, which must therefore outlive the conversion below.
    std::vector<char> scratch(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing user is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested.
    if (getpwuid_r(veyra::platform::ThreadIdentity().uid, &entry, scratch.data(), scratch.size(),
                   &found) != 0 ||
        found == nullptr || entry.pw_name == nullptr || entry.pw_name[0] == '\0') {
        return Fail(ERROR_NONE_MAPPED);
    }
    const std::u16string name = veyra::platform::Utf8ToUtf16(entry.pw_name);
    // Counted with the terminator.
    const auto needed = static_cast<DWORD>(name.size() + 1);
    // For "anna" needed is 5, so a buffer of 4 is refused.
    if (*pcbBuffer < needed) {
        *pcbBuffer = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(name.begin(), name.end(), lpBuffer);
    lpBuffer[name.size()] = u'\0';
    *pcbBuffer = needed;
    return TRUE;
}
