#pragma once
// A platform prefix of a test's own: VEYRA_PREFIX names a folder that does not
// exist yet, inside a temporary folder that goes away with the object.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace veyra::test {

class TemporaryPrefix {
public:
    TemporaryPrefix()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veyra-prefix-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            root_ = pattern;
        }
        path_ = root_ / "prefix";
        setenv("VEYRA_PREFIX", path_.c_str(), 1);
    }
    ~TemporaryPrefix()
    {
        unsetenv("VEYRA_PREFIX");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryPrefix(const TemporaryPrefix&) = delete;
    TemporaryPrefix& operator=(const TemporaryPrefix&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A scratch folder beside the prefix, for files that are not in it.
    const std::filesystem::path& Scratch() const { return root_; }

    // Creates a host file (and its folders) below the prefix.
    void WriteFile(const std::filesystem::path& below, const std::string& content) const
    {
        const std::filesystem::path file = path_ / below;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path path_;
};

}  // namespace veyra::test
