#include "install/InstallFolder.h"

#include "platform/shell/PathFunctions.h"
#include "platform/shell/SpecialFolders.h"

namespace {

std::string ComputeInstallFolder()
{
    char programFiles[MAX_PATH] = {};
    // Should the folder be unknown, the text stays empty and the install folder
    // is "\Tavrel\Veyra\", which still lies on the system drive.
    SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE);
    return std::string(programFiles) + "\\Tavrel\\Veyra\\";
}

}  // namespace

std::string GetInstallFolder()
{
    static const std::string installFolder = ComputeInstallFolder();
    return installFolder;
}
