#pragma once
// A temporary prefix with the probe libraries copied into C:\Libs.

#include "tests/platform/prefix/TemporaryPrefix.h"

#include <filesystem>
#include <initializer_list>

namespace veyra::test {

class LoaderTestPrefix : public TemporaryPrefix {
public:
    // Copies each built file into C:\Libs under its own name.
    void Install(std::initializer_list<const char*> builtFiles) const
    {
        const std::filesystem::path folder = Path() / "drive_c" / "Libs";
        std::filesystem::create_directories(folder);
        for (const char* file : builtFiles) {
            const std::filesystem::path source(file);
            std::filesystem::copy_file(source, folder / source.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
};

}  // namespace veyra::test
