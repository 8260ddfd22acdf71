/*
 * Asks the shell on each call; the zeroed buffer reads as an empty string if nothing is written.
 */
#include "diagnostics/WindowsFolder.h"

#include "platform/shell/SpecialFolders.h"

std::string GetWindowsFolder()
{
    char folder[260] = {};
    SHGetSpecialFolderPathA(nullptr, folder, CSIDL_WINDOWS, FALSE);
    return folder;
}
