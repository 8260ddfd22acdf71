// Damaged copies of the real modules: cut short at many lengths, or with a
// byte of their headers changed. The loader answers ERROR_BAD_EXE_FORMAT for
// what the host's loader cannot map safely, and the process never faults.

#include "platform/loader/Loader.h"

#include "platform/com/HResult.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/InstalledModules.h"
#include "tests/support/ToolRun.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What the real file's headers say about it.
struct Layout {
    std::size_t headersEnd = 0;  // the ELF header and the program headers
    std::size_t loadedEnd = 0;   // the end of the last byte a segment maps
    std::vector<std::size_t> boundaries;
};

Layout LayoutOf(const std::string& bytes)
{
    Layout layout;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    layout.headersEnd = header.e_phoff + std::size_t{header.e_phnum} * header.e_phentsize;
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        layout.boundaries.push_back(segment.p_offset);
        layout.boundaries.push_back(segment.p_offset + segment.p_filesz);
        if (segment.p_type == PT_LOAD) {
            layout.loadedEnd =
                std::max<std::size_t>(layout.loadedEnd, segment.p_offset + segment.p_filesz);
        }
    }
    return layout;
}

class DamagedCopies : public ::testing::Test {
protected:
    // The modules installed, and the built file of `module` read.
    void Prepare(const std::string& module)
    {
        veyra::test::InstallModules(prefix_.Path());
        original_ = veyra::test::FileContent(veyra::test::BuiltModule(module));
        ASSERT_GT(original_.size(), sizeof(Elf64_Ehdr));
        layout_ = LayoutOf(original_);
    }

    // Loads the bytes as a library of the install folder, beside the modules
    // it needs, under a name of its own: the host's loader knows a file it has
    // loaded by its path. The library is freed again; the error when it did
    // not load.
    DWORD Load(const std::string& bytes)
    {
        const std::string name = "Damaged" + std::to_string(++copies_) + ".dll";
        const std::filesystem::path file = veyra::test::InstallFolderIn(prefix_.Path()) / name;
        std::ofstream(file, std::ios::binary) << bytes;
        SetLastError(ERROR_SUCCESS);
        const HMODULE module = LoadLibraryA(("C:\\Program Files\\Tavrel\\Veyra\\" + name).c_str());
        const DWORD error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
        if (module != nullptr) {
            FreeLibrary(module);
        }
        std::filesystem::remove(file);
        return error;
    }

    // The bytes that the segments map and then the section headers, moved
    // there: a copy that loads, without the debugging data that makes up
    // most of a built file and that the loader never reads.
    std::string Loaded() const
    {
        Elf64_Ehdr header;
        std::memcpy(&header, original_.data(), sizeof header);
        std::string loaded = original_.substr(0, layout_.loadedEnd);
        const std::size_t tableSize = std::size_t{header.e_shnum} * header.e_shentsize;
        if (header.e_shoff != 0 && header.e_shoff + tableSize <= original_.size()) {
            loaded.resize((loaded.size() + 7) / 8 * 8, '\0');
            const std::string table = original_.substr(header.e_shoff, tableSize);
            header.e_shoff = loaded.size();
            loaded += table;
            std::memcpy(loaded.data(), &header, sizeof header);
        }
        return loaded;
    }

    veyra::test::TemporaryPrefix prefix_;
    std::string original_;
    Layout layout_;
    int copies_ = 0;
};

class DamagedLibrary : public DamagedCopies, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { Prepare(GetParam()); }
};

std::string ModuleLabel(const std::string& module)
{
    return module.substr(0, module.find('.'));
}

TEST_P(DamagedLibrary, CutShortIsBadFormat)
{
    std::set<std::size_t> lengths = {
        0, 1, 4, 16, 63, 64, layout_.headersEnd - 1, layout_.headersEnd, layout_.loadedEnd - 1};
    for (const std::size_t boundary : layout_.boundaries) {
        for (const std::size_t near : {boundary - 1, boundary, boundary + 1}) {
            if (near < layout_.loadedEnd) {
                lengths.insert(near);
            }
        }
    }
    for (std::size_t step = 1; step < 64; ++step) {
        lengths.insert(layout_.loadedEnd * step / 64);
    }
    for (const std::size_t length : lengths) {
        EXPECT_EQ(Load(original_.substr(0, length)), ERROR_BAD_EXE_FORMAT) << length << " bytes";
    }
    // Past the mapped bytes only what the loader never reads is missing.
    EXPECT_EQ(Load(original_.substr(0, layout_.loadedEnd)), ERROR_SUCCESS);
    EXPECT_EQ(Load(Loaded()), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Modules, DamagedLibrary, ::testing::ValuesIn(veyra::test::ModuleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return ModuleLabel(info.param);
                         });

// Every byte of the ELF header and the program headers changed by one mask:
// all bits, or each single bit (one case each, as each loads a module a few
// hundred times).
class ChangedHeaders
    : public DamagedCopies,
      public ::testing::WithParamInterface<std::tuple<std::string, unsigned char>> {
protected:
    void SetUp() override { Prepare(std::get<0>(GetParam())); }
};

TEST_P(ChangedHeaders, NeverCrashTheLoader)
{
    const unsigned char mask = std::get<1>(GetParam());
    const std::string loaded = Loaded();
    int refused = 0;
    for (std::size_t at = 0; at < layout_.headersEnd; ++at) {
        std::string damaged = loaded;
        damaged[at] = static_cast<char>(damaged[at] ^ mask);
        const DWORD error = Load(damaged);
        refused += error != ERROR_SUCCESS;
        EXPECT_TRUE(error == ERROR_SUCCESS || error == ERROR_BAD_EXE_FORMAT ||
                    error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND)
            << "byte " << at << ": error " << error;
    }
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ChangedHeaders,
    ::testing::Combine(::testing::ValuesIn(veyra::test::ModuleNames()),
                       ::testing::Values(0xFF, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80)),
    [](const ::testing::TestParamInfo<std::tuple<std::string, unsigned char>>& info) {
        char mask[8];
        std::snprintf(mask, sizeof mask, "x%02X", std::get<1>(info.param));
        return ModuleLabel(std::get<0>(info.param)) + "_" + mask;
    });

// The host's loader maps the libraries a module needs from its own folder
// without this loader seeing them: they are checked with the module.
TEST(DamagedDependency, ModuleWhoseLibraryBesideItIsCutShortIsBadFormat)
{
    veyra::test::TemporaryPrefix prefix;
    veyra::test::InstallModules(prefix.Path());
    const std::filesystem::path faceDetect =
        veyra::test::InstallFolderIn(prefix.Path()) / "FaceDetect.dll";
    const std::string bytes = veyra::test::FileContent(faceDetect);
    std::ofstream(faceDetect, std::ios::binary | std::ios::trunc) << bytes.substr(0, 4096);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryA("C:\\Program Files\\Tavrel\\Veyra\\Veyra.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

}  // namespace
