// The client's connection and its queries; the readers are in WmiReaders.cpp.

#include "diagnostics/WmiClient.h"

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClientSecurity.h"

#include <cstdint>
#include <iostream>
#include <new>

namespace {

// A BSTR for the length of a call.
class ScopedBstr {
public:
    explicit ScopedBstr(const std::u16string& text)
        : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
        if (text_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~ScopedBstr() { SysFreeString(text_); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;

    BSTR get() const { return text_; }

private:
    BSTR text_;
};

constexpr LONG kQueryFlags = WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY;

}  // namespace

WMIC::WMIC()
{
    m_hres = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(m_hres)) {
        fail("Failed to initialize COM library. Error code = 0x");
    }

    m_hres = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(m_pLocator.ReleaseAndGetAddressOf()));
    if (FAILED(m_hres)) {
        CoUninitialize();
        fail("Failed to create IWbemLocator object. Err code = 0x");
    }

    try {
        const ScopedBstr resource(u"ROOT\\CIMV2");
        m_hres = m_pLocator->ConnectServer(resource.get(), nullptr, nullptr, nullptr, 0, nullptr,
                                           nullptr, m_pServices.ReleaseAndGetAddressOf());
    } catch (...) {
        m_pLocator.Reset();
        CoUninitialize();
        throw;
    }
    if (FAILED(m_hres)) {
        m_pLocator.Reset();
        CoUninitialize();
        fail("Could not connect. Error code = 0x");
    }
    // One write, so that a line of another thread never lands inside it.
    std::cout << "Connected to ROOT\\CIMV2 WMI namespace\n" << std::flush;

    m_hres =
        CoSetProxyBlanket(m_pServices.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(m_hres)) {
        m_pServices.Reset();
        m_pLocator.Reset();
        CoUninitialize();
        fail("Could not set proxy blanket. Error code = 0x");
    }
}

WMIC::~WMIC()
{
    // After a failed query nothing is left, and COM has been ended already.
    if (m_pServices || m_pLocator) {
        m_pServices.Reset();
        m_pLocator.Reset();
        CoUninitialize();
    }
}

IEnumWbemClassObject* WMIC::query(std::u16string className)
{
    const ScopedBstr language(u"WQL");
    const ScopedBstr text(u"SELECT * FROM " + className);
    IEnumWbemClassObject* enumerator = nullptr;
    m_hres = m_pServices->ExecQuery(language.get(), text.get(), kQueryFlags, nullptr, &enumerator);
    if (FAILED(m_hres)) {
        m_pServices.Reset();
        m_pLocator.Reset();
        CoUninitialize();
        fail("Query for xxx failed. Error code = 0x");
    }
    return enumerator;
}

// The clean-up of the step is done before: composing the message may run out
// of memory, and that must leave nothing held.
void WMIC::fail(const char* step)
{
    m_message << step << std::hex << static_cast<std::uint32_t>(m_hres) << "\n";
    throw WMIC_ERROR(m_message.str());
}
