// Loading a type library and the object that holds it.

#include "platform/typelib/TypeLib.h"

#include "platform/mf/ComObjectBase.h"
#include "platform/prefix/WindowsFile.h"
#include "platform/resources/ResourceFile.h"

#include <new>
#include <string>
#include <string_view>
#include <variant>

namespace {

using veyra::typelib::TypeLibrary;

// A library text larger than this is not read.
constexpr std::size_t kLargestLibraryText = 16u << 20;
// Written as two literals because E is a hex digit: in a single literal it would become part of
// the \x7f escape.
constexpr char kElfMagic[] =
    "\x7f"
    "ELF";

// The object LoadTypeLib hands out. It owns the parsed library by value and none of its methods
// changes it.
class LoadedTypeLibrary final : public ComObjectBase<ITypeLib> {
public:
    explicit LoadedTypeLibrary(TypeLibrary library) : library_(std::move(library)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        if (iid == IID_IUnknown || iid == IID_ITypeLib) {
            return Answer(static_cast<ITypeLib*>(this), result);
        }
        return E_NOINTERFACE;
    }

    UINT STDMETHODCALLTYPE GetTypeInfoCount() override
    {
        return static_cast<UINT>(library_.types.size());
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) override
    {
        if (pTKind == nullptr) {
            return E_INVALIDARG;
        }
        // The index is unsigned, so this one test bounds it; an empty library refuses every index.
        if (index >= library_.types.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        *pTKind = library_.types[index].kind;
        return S_OK;
    }

    // Each call allocates a new record, which the caller gives back through ReleaseTLibAttr. The
    // non-throwing new turns a failed allocation into E_OUTOFMEMORY instead of an exception
    // leaving the method.
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) override
    {
        if (ppTLibAttr == nullptr) {
            return E_INVALIDARG;
        }
        *ppTLibAttr = new (std::nothrow)
            TLIBATTR{library_.libid,        library_.lcid,         library_.syskind,
                     library_.majorVersion, library_.minorVersion, 0};
        return *ppTLibAttr == nullptr ? E_OUTOFMEMORY : S_OK;
    }

    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) override { delete pTLibAttr; }

    // The reference points into this object, so it is valid only while the object lives.
    const TypeLibrary& STDMETHODCALLTYPE Description() override { return library_; }

private:
    TypeLibrary library_;
};

// The library text of a file: its TYPELIB resource 1 when it is a module, else
// its own bytes. A module is told by its first bytes and read only for its
// resource, so that the bound applies to the library text, not to the module.
HRESULT ReadLibraryText(LPCWSTR file, std::string* text)
{
    veyra::platform::UniqueFile stream(veyra::platform::OpenWindowsFile(file, "rb"));
    if (!stream) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    char head[sizeof kElfMagic - 1] = {};
    const std::size_t headLength = std::fread(head, 1, sizeof head, stream.get());
    // A file shorter than the four magic bytes gives a shorter view, which never matches, and so
    // counts as library text.
    if (std::string_view(head, headLength) == kElfMagic) {
        const veyra::resources::FileResource resource =
            veyra::resources::ReadFileResource(file, veyra::resources::ResourceId::Name(u"TYPELIB"),
                                               veyra::resources::ResourceId::Integer(1));
        if (resource.error != ERROR_SUCCESS) {
            return TYPE_E_CANTLOADLIBRARY;
        }
        text->assign(resource.data.begin(), resource.data.end());
        return S_OK;
    }
    // The first read has already taken these bytes off the stream, so they must go in front of the
    // chunks.
    text->assign(head, headLength);
    char chunk[65536];
    std::size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, stream.get())) > 0) {
        // Tested before appending, so the text never grows past the bound; exactly 16 MiB
        // (16777216 bytes) still passes.
        if (text->size() + read > kLargestLibraryText) {
            return TYPE_E_CANTLOADLIBRARY;
        }
        text->append(chunk, read);
    }
    // fread gives 0 both at the end of the file and on an error; without this test a text cut
    // short by a failed read would go to the parser.
    if (std::ferror(stream.get())) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    return S_OK;
}

}  // namespace

extern "C" HRESULT LoadTypeLib(LPCWSTR szFile, ITypeLib** pptlib)
{
    if (pptlib == nullptr) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    if (szFile == nullptr) {
        return E_INVALIDARG;
    }
    // Reading the text and creating the object both allocate, and a bad_alloc must not escape to
    // the caller of a C function. *pptlib is still null then, as it is assigned only after the
    // object is built.
    try {
        std::string text;
        if (const HRESULT hr = ReadLibraryText(szFile, &text); FAILED(hr)) {
            return hr;
        }
        auto parsed = veyra::typelib::ParseTypeLibrary(text);
        if (std::holds_alternative<veyra::typelib::ParseError>(parsed)) {
            return TYPE_E_INVDATAREAD;
        }
        *pptlib = new LoadedTypeLibrary(std::get<TypeLibrary>(std::move(parsed)));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
