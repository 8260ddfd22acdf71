#pragma once
// A machine of a test's own: a folder holding the files the WMI classes read,
// named by VEYRA_MACHINE_ROOT for the length of the object.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace veyra::test {

class FakeMachine {
public:
    FakeMachine()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veyra-machine-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            root_ = pattern;
        }
        setenv("VEYRA_MACHINE_ROOT", root_.c_str(), 1);
    }
    ~FakeMachine()
    {
        unsetenv("VEYRA_MACHINE_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // A file of the machine ("/sys/block/sda/size"), its folders created.
    void Write(const std::string& path, const std::string& content) const
    {
        const std::filesystem::path file = root_ / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void Folder(const std::string& path) const
    {
        std::filesystem::create_directories(root_ / path.substr(1));
    }
    // A symbolic link at `path` to the relative `target`, as sysfs makes them.
    void Link(const std::string& path, const std::string& target) const
    {
        const std::filesystem::path link = root_ / path.substr(1);
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(target, link);
    }

private:
    std::filesystem::path root_;
};

}  // namespace veyra::test
