/*
 * Lays out a package folder in a prefix and runs a packaged program through the sandbox command.
 * StagePackage() writes the metadata text and returns the identity parsed from it, with its folder
 * filled in, which is the form SandboxedProcess takes. SandboxedProcess then starts the launcher
 * and looks in /proc for the program's own process id.
 */
#include "tests/support/Packages.h"

#include "platform/text/StringConversion.h"
#include "platform/text/Utf.h"
#include "tests/support/WaitUntil.h"
#include "tools/run/Sandbox.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace veyra::test {

std::string PackageMetadataText(const PackageFields& fields)
{
    std::string text = "[Application]\nname=" + fields.name + "\n";
    if (!fields.command.empty()) {
        text += "command=" + fields.command + "\n";
    }
    text += "\n[Package]\npublisher=" + fields.publisher + "\nversion=" + fields.version +
            "\narchitecture=" + fields.architecture + "\n";
    if (!fields.origin.empty()) {
        text += "origin=" + fields.origin + "\n";
    }
    return text;
}

platform::appmodel::PackageIdentity StagePackage(const std::filesystem::path& prefix,
                                                 const PackageFields& fields,
                                                 const std::vector<std::filesystem::path>& programs)
{
    const std::string metadata = PackageMetadataText(fields);
    // The name of the folder comes from the parsed text, not from `fields`, so the metadata has to
    // be accepted before anything is created on disk.
    auto identity = platform::appmodel::ParsePackageMetadata(metadata);
    if (!identity) {
        throw std::invalid_argument("package metadata not accepted:\n" + metadata);
    }
    const std::filesystem::path folder = prefix / "drive_c" / "Program Files" / "WindowsApps" /
                                         platform::Utf16ToUtf8(identity->FullName());
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "lib");
    std::ofstream(folder / "metadata", std::ios::binary) << metadata;
    for (const std::filesystem::path& program : programs) {
        std::filesystem::copy_file(program, folder / "bin" / program.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::filesystem::path library = VEYRA_PLATFORM_LIBRARY;
    std::filesystem::copy_file(library, folder / "lib" / library.filename(),
                               std::filesystem::copy_options::overwrite_existing);
    identity->folder = folder;
    return *identity;
}

SandboxedProcess::SandboxedProcess(const platform::appmodel::PackageIdentity& package,
                                   const std::filesystem::path& prefix,
                                   const std::vector<std::string>& arguments,
                                   const std::function<void(std::vector<std::string>&)>& edit)
{
    const std::string metadata = run::SandboxMetadata(package);
    // The descriptor is made first because its number becomes part of the command; it stays open
    // until the destructor has killed the launcher.
    metadataFd_ = run::MetadataDescriptor(metadata);
    std::vector<std::string> command = run::SandboxCommand(package, prefix, metadataFd_, arguments);
    // Calling an empty std::function would throw, hence the test.
    if (edit) {
        edit(command);
    }
    // ChildProcess puts the program's name in argv[0] itself, so only the rest of the command is
    // passed as arguments.
    launcher_ = std::make_unique<ChildProcess>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    const pid_t bubblewrap = launcher_->Pid();
    // The kernel lists the children of a thread here, separated by spaces; for launcher 4200 the
    // path is /proc/4200/task/4200/children. The first id listed is taken.
    const std::string children =
        "/proc/" + std::to_string(bubblewrap) + "/task/" + std::to_string(bubblewrap) + "/children";
    WaitUntil(
        [&] {
            std::ifstream list(children);
            pid_t child = -1;
            if (list >> child) {
                pid_ = child;
            }
            // A launcher that did not start has a negative id and no children, so the wait ends
            // without using up its ten seconds.
            return pid_ > 0 || bubblewrap < 0;
        },
        std::chrono::seconds(10));
    // The program must have replaced the sandbox's set-up before it is asked about.
    WaitUntil(
        [&] {
            std::error_code error;
            const auto exe =
                std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error);
            // The link names bwrap until the child executes the program. If no child was found,
            // pid_ is still -1 and the condition holds immediately.
            return pid_ < 0 || (!error && exe.filename() != "bwrap");
        },
        std::chrono::seconds(10));
}

SandboxedProcess::~SandboxedProcess()
{
    launcher_->Kill();
    if (metadataFd_ >= 0) {
        close(metadataFd_);
    }
}

}  // namespace veyra::test
