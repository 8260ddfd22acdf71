// The resources of Veyra.dll: strings, registry scripts, manifest, version
// block and type library.

#include "platform/resources/Resources.h"
#include "platform/resources/VersionInfo.h"
#include "platform/typelib/TypeLib.h"
#include "tests/module/VeyraModuleFixture.h"
#include "tests/support/InstalledModules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ModuleResources = veyra::test::VeyraModule;
using veyra::test::kVeyraPath;

// Returns the resource's bytes as stored: the length comes from SizeofResource, so a null inside
// the data does not cut it short. A missing resource is recorded as a failure without ending the
// test, and null data gives an empty string.
std::string Resource(HMODULE module, WORD id, LPCWSTR type)
{
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    EXPECT_NE(found, nullptr) << id;
    const void* data = LockResource(LoadResource(module, found));
    return data == nullptr
               ? std::string()
               : std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

TEST_F(ModuleResources, ProjectNameAndScripts)
{
    WCHAR name[16];
    // The return value counts the characters without the terminator, so "Veyra" gives 5 and needs
    // 6 of the 16 places.
    EXPECT_EQ(LoadStringW(module_, 100, name, 16), 5);
    EXPECT_EQ(std::u16string(name), u"Veyra");
    // Compared whole, because this script must open HKCR and write nothing under it; any key added
    // to it fails here.
    EXPECT_EQ(Resource(module_, 101, u"REGISTRY"), "HKCR\n{\n}\n");
    const std::string classScript = Resource(module_, 106, u"REGISTRY");
    // ForceRemove makes the registrar delete the class key before writing it again, which is what
    // clears stray subkeys when the server is registered a second time.
    EXPECT_NE(classScript.find("ForceRemove {9F46D504-F8DF-42AB-B534-142B001BD6EE}"),
              std::string::npos);
    const std::string manifest = Resource(module_, 2, RT_MANIFEST);
    EXPECT_NE(manifest.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
}

TEST_F(ModuleResources, VersionBlock)
{
    const DWORD size = GetFileVersionInfoSizeW(kVeyraPath, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(kVeyraPath, 0, size, block.data()));
    // Reads one string of the 040904B0 table, whose name joins language 0x0409 and code page
    // 0x04B0. The length of a string value counts its terminator, so length - 1 drops it: "Veyra"
    // has length 6 and gives 5 characters. A value that is absent or has no length reads as
    // "(none)".
    const auto text = [&](const char16_t* name) {
        LPVOID value = nullptr;
        UINT length = 0;
        const std::u16string path = std::u16string(u"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) {
            return std::u16string(u"(none)");
        }
        return std::u16string(static_cast<const char16_t*>(value), length - 1);
    };
    EXPECT_EQ(text(u"FileDescription"), u"Veyra");
    EXPECT_EQ(text(u"ProductName"), u"Veyra");
    EXPECT_EQ(text(u"InternalName"), u"Veyra.dll");
    EXPECT_EQ(text(u"OriginalFilename"), u"Veyra.dll");
    // Two absent values would both read "(none)" and compare equal; the later comparison with the
    // numbers of the fixed block rules that out.
    EXPECT_EQ(text(u"FileVersion"), text(u"ProductVersion"));

    LPVOID value = nullptr;
    UINT length = 0;
    // The path of a single backslash selects the root block, a VS_FIXEDFILEINFO. It is copied out
    // of the byte buffer, so the structure's alignment there does not matter.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwFileType, VFT_DLL);
    // Masked, because dwFileOS may hold a subsystem value in its low word beside VOS_NT.
    EXPECT_EQ(fixed.dwFileOS & VOS_NT, VOS_NT);
    EXPECT_EQ(fixed.dwFileVersionMS, fixed.dwProductVersionMS);
    EXPECT_EQ(fixed.dwFileVersionLS, fixed.dwProductVersionLS);
    const std::string release = std::to_string(fixed.dwFileVersionMS >> 16) + "." +
                                std::to_string(fixed.dwFileVersionMS & 0xFFFF) + "." +
                                std::to_string(fixed.dwFileVersionLS >> 16) + "." +
                                std::to_string(fixed.dwFileVersionLS & 0xFFFF);
    EXPECT_EQ(text(u"FileVersion"), std::u16string(release.begin(), release.end()));

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    WORD translation[2];
    std::memcpy(translation, value, sizeof translation);
    // Language first, then code page: 1200 is 0x04B0, so this pair spells the name of the string
    // table read above.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
}

TEST_F(ModuleResources, TheSizeBoundIsTheLibrarysNotTheModules)
{
    // A module well beyond the largest library text, as a sanitizer build
    // makes it, still gives its library.
    const std::filesystem::path padded =
        veyra::test::InstallFolderIn(prefix_.Path()) / "Padded.dll";
    std::filesystem::copy_file(veyra::test::InstallFolderIn(prefix_.Path()) / "Veyra.dll", padded);
    // Appends 17 MiB of zeros behind the image, where no header refers to them, so the resources
    // keep their offsets. The temporary stream closes the file at the end of this statement,
    // before the library is loaded from it.
    std::ofstream(padded, std::ios::binary | std::ios::app) << std::string(17u << 20, '\0');
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadTypeLib(u"C:\\Program Files\\Tavrel\\Veyra\\Padded.dll",
                          library.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(library->Description().name, "VeyraLib");
}

TEST_F(ModuleResources, TypeLibraryDescribesTheClassAndItsInterfaces)
{
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadTypeLib(kVeyraPath, library.ReleaseAndGetAddressOf()), S_OK);
    const veyra::typelib::TypeLibrary& described = library->Description();
    EXPECT_EQ(described.name, "VeyraLib");
    EXPECT_EQ(GuidToString(described.libid), "{C7474C0E-5506-43F4-B2B3-97BFEF29FE38}");
    EXPECT_EQ(described.majorVersion, 1);
    EXPECT_EQ(described.minorVersion, 0);
    EXPECT_EQ(described.syskind, SYS_WIN64);

    const auto* mft0 = described.Find("Mft0");
    ASSERT_NE(mft0, nullptr);
    EXPECT_EQ(GuidToString(mft0->guid), "{9F46D504-F8DF-42AB-B534-142B001BD6EE}");
    EXPECT_EQ(mft0->flags, TYPEFLAG_FCANCREATE);
    // Asserted, because the lines below index the three entries; the interfaces are checked by
    // position, the default one first.
    ASSERT_EQ(mft0->interfaces.size(), 3u);
    EXPECT_EQ(mft0->interfaces[0].name, "IMft0");
    EXPECT_EQ(mft0->interfaces[0].flags, IMPLTYPEFLAG_FDEFAULT);
    EXPECT_EQ(mft0->interfaces[1].name, "IInspectable");
    EXPECT_EQ(mft0->interfaces[2].name, "IMFTransform");

    const auto* control = described.Find("IMft0");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->flags, TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FNONEXTENSIBLE);
    ASSERT_EQ(control->methods.size(), 4u);
    const char* const names[] = {"UpdateDsp", "Enable", "Disable", "GetDspSetting"};
    for (int i = 0; i < 4; ++i) {
        // Member ids start at 1 and follow the order of the methods: UpdateDsp is 1 and
        // GetDspSetting is 4.
        EXPECT_EQ(control->methods[i].id, i + 1);
        EXPECT_EQ(control->methods[i].name, names[i]);
        EXPECT_EQ(control->methods[i].returnType, "HRESULT");
    }
    ASSERT_EQ(control->methods[3].parameters.size(), 2u);
    EXPECT_EQ(control->methods[3].parameters[1].type, "BOOL*");
    EXPECT_EQ(control->methods[3].parameters[1].flags, PARAMFLAG_FOUT);

    EXPECT_EQ(described.Find("IInspectable")->methods.size(), 3u);
    // Only the interface's own methods count, without the three of IUnknown.
    EXPECT_EQ(described.Find("IMFTransform")->methods.size(), 23u);
    EXPECT_EQ(described.Find("IMFTransform")->methods.back().name, "ProcessOutput");
    EXPECT_EQ(described.Find("TrustLevel")->values.size(), 3u);
}

}  // namespace
