#pragma once
// Type libraries: loading one from a file (a module's TYPELIB resource 1, or a
// file in the text form of platform/typelib/TypeLibrary.h) and registering it
// under HKEY_CLASSES_ROOT.

#include "platform/com/Unknown.h"
#include "platform/typelib/TypeLibrary.h"

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

// A loaded library. In place of the platform's type-information objects it
// hands out the library's description as a whole.
struct ITypeLib : IUnknown {
    VEYRA_INTERFACE_ID(0x00020402, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

    virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
    virtual const veyra::typelib::TypeLibrary& STDMETHODCALLTYPE Description() = 0;

protected:
    ~ITypeLib() = default;
};

inline constexpr IID IID_ITypeLib = ITypeLib::kIid;

// The marshaller of oleautomation interfaces, which their Interface keys name.
inline constexpr CLSID CLSID_PSOAInterface{
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

extern "C" {
// szFile is a Windows path. TYPE_E_CANTLOADLIBRARY for a file that is missing
// or unreadable or a module without TYPELIB 1; TYPE_E_INVDATAREAD for one
// whose library text does not parse.
HRESULT LoadTypeLib(LPCWSTR szFile, ITypeLib** pptlib);

// Writes, in one registry transaction, HKCR\TypeLib\{LIBID}\MAJOR.MINOR (hex
// numbers) with the library's name, its FLAGS, its HELPDIR (szHelpDir, or the
// folder of szFullPath when null) and LCID\win32|win64 = szFullPath, and for
// every interface marked oleautomation or dual HKCR\Interface\{IID} with its
// name, ProxyStubClsid and ProxyStubClsid32 (the oleautomation marshaller) and
// TypeLib = {LIBID} with "Version". TYPE_E_REGISTRYACCESS when the registry
// refuses a write; nothing is then written.
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCWSTR szFullPath, LPCWSTR szHelpDir);

// Removes what RegisterTypeLib wrote for that version, locale and system, in
// one transaction: the LCID\system key, the locale key once it holds no other
// system, the version key once it holds no other locale (and then the
// Interface keys whose TypeLib names this library and version), the library
// key once it holds no other version. TYPE_E_REGISTRYACCESS when that version
// is not registered for that locale and system, or the registry refuses.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                          SYSKIND syskind);
}
