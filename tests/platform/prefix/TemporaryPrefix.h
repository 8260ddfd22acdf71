#pragma once
// A platform prefix of a test's own: VEYRA_PREFIX names a folder that does not
// exist yet, inside a temporary folder that goes away with the object. Then
// VEYRA_PREFIX is what it was before, so that a thread still at work (the
// control server a transform starts) never reaches the developer's own prefix.
//
// A test whose module starts such threads itself (Veyra.dll loaded by path,
// whose control server and inventory threads the test cannot wait for) keeps
// VEYRA_PREFIX naming the removed prefix instead: changing the environment
// while another thread reads it is a data race, and the test's process ends
// with the test.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace veyra::test {

class TemporaryPrefix {
public:
    enum class Afterwards { RestoreEnvironment, LeaveEnvironment };

    explicit TemporaryPrefix(Afterwards afterwards = Afterwards::RestoreEnvironment)
        : afterwards_(afterwards)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veyra-prefix-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            root_ = pattern;
        }
        path_ = root_ / "prefix";
        if (const char* previous = std::getenv("VEYRA_PREFIX"); previous != nullptr) {
            previous_ = previous;
        }
        setenv("VEYRA_PREFIX", path_.c_str(), 1);
    }
    ~TemporaryPrefix()
    {
        if (afterwards_ == Afterwards::RestoreEnvironment) {
            if (previous_) {
                setenv("VEYRA_PREFIX", previous_->c_str(), 1);
            } else {
                unsetenv("VEYRA_PREFIX");
            }
        }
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
    Afterwards afterwards_;
    std::filesystem::path root_;
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

}  // namespace veyra::test
