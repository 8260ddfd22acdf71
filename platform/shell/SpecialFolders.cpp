#include "platform/shell/SpecialFolders.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"
#include "platform/prefix/WindowsFile.h"

#include <cstring>

namespace {

constexpr int kFolderMask = 0x00FF;

const char* FolderPath(int folder)
{
    switch (folder) {
        case CSIDL_WINDOWS:
            return "C:\\Windows";
        case CSIDL_PROGRAM_FILES:
            return "C:\\Program Files";
        default:
            return nullptr;
    }
}

}  // namespace

// The folder's place is known whether or not it exists yet, so without create
// the path is answered for a fresh prefix too.
extern "C" BOOL SHGetSpecialFolderPathA(HWND, LPSTR lpszPath, int csidl, BOOL fCreate)
{
    const char* path = FolderPath(csidl & kFolderMask);
    if (lpszPath == nullptr || path == nullptr) {
        return FALSE;
    }
    if (fCreate || (csidl & CSIDL_FLAG_CREATE) != 0) {
        const DWORD error = veyra::platform::CreateWindowsFolders(path);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return FALSE;
        }
    }
    std::strcpy(lpszPath, path);
    return TRUE;
}
