#pragma once
// The WMI client interfaces: the locator, a connection to a namespace, the
// enumerator a query returns and the objects it yields. Each interface carries
// the operations this system calls, in the platform's order.

#include "platform/com/Unknown.h"
#include "platform/oleaut/Variant.h"

// WMI's `long` is 32 bits on every platform.
using CIMTYPE = LONG;

enum CIMTYPE_ENUMERATION : CIMTYPE {
    CIM_SINT32 = 3,
    CIM_STRING = 8,
    CIM_UINT32 = 19,
    CIM_UINT64 = 21,
    CIM_DATETIME = 101,
};

// Results.
constexpr HRESULT WBEM_S_NO_ERROR = 0;
constexpr HRESULT WBEM_S_FALSE = 1;
constexpr HRESULT WBEM_E_FAILED = MakeHResult(0x80041001);
constexpr HRESULT WBEM_E_NOT_FOUND = MakeHResult(0x80041002);
constexpr HRESULT WBEM_E_PROVIDER_FAILURE = MakeHResult(0x80041004);
constexpr HRESULT WBEM_E_OUT_OF_MEMORY = MakeHResult(0x80041006);
constexpr HRESULT WBEM_E_INVALID_PARAMETER = MakeHResult(0x80041008);
constexpr HRESULT WBEM_E_INVALID_NAMESPACE = MakeHResult(0x8004100E);
constexpr HRESULT WBEM_E_INVALID_CLASS = MakeHResult(0x80041010);
constexpr HRESULT WBEM_E_INVALID_QUERY = MakeHResult(0x80041017);
constexpr HRESULT WBEM_E_INVALID_QUERY_TYPE = MakeHResult(0x80041018);

// Query flags.
constexpr LONG WBEM_FLAG_RETURN_IMMEDIATELY = 0x10;
constexpr LONG WBEM_FLAG_FORWARD_ONLY = 0x20;
constexpr LONG WBEM_FLAG_ENSURE_LOCATABLE = 0x100;
constexpr LONG WBEM_FLAG_DIRECT_READ = 0x200;

// No time limit for IEnumWbemClassObject::Next.
constexpr LONG WBEM_INFINITE = static_cast<LONG>(0xFFFFFFFF);

// Where a property's value comes from; every value here is the object's own.
constexpr LONG WBEM_FLAVOR_ORIGIN_LOCAL = 0;

// A context of further call arguments; this system passes none.
struct IWbemContext;

struct IWbemClassObject : IUnknown {
    VEYRA_INTERFACE_ID(0xDC12A681, 0x737F, 0x11CF, 0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24);

    // The value of a property, written into *pVal without clearing what it held
    // (the caller passes an empty variant); VT_NULL for a property the object
    // has no value for. WBEM_E_NOT_FOUND for a name the class does not have,
    // WBEM_E_INVALID_PARAMETER for a null name or non-zero flags. pVal, pType
    // and plFlavor may each be null.
    virtual HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal,
                                          CIMTYPE* pType, LONG* plFlavor) = 0;

protected:
    ~IWbemClassObject() = default;
};

struct IEnumWbemClassObject : IUnknown {
    VEYRA_INTERFACE_ID(0x027947E1, 0xD731, 0x11CE, 0xA3, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);

    // Hands out up to uCount objects, each with a reference the caller releases:
    // WBEM_S_NO_ERROR when all uCount came, WBEM_S_FALSE when fewer (none once
    // the end is reached). WBEM_E_INVALID_PARAMETER for null arrays or a
    // negative timeout other than WBEM_INFINITE.
    virtual HRESULT STDMETHODCALLTYPE Next(LONG lTimeout, ULONG uCount,
                                           IWbemClassObject** apObjects, ULONG* puReturned) = 0;

protected:
    ~IEnumWbemClassObject() = default;
};

struct IWbemServices : IUnknown {
    VEYRA_INTERFACE_ID(0x9556DC99, 0x828C, 0x11CF, 0xA3, 0x7E, 0x00, 0xAA, 0x00, 0x32, 0x40, 0xC7);

    // Runs a WQL query "SELECT * FROM <class>" (keywords and class name in any
    // case). WBEM_E_INVALID_QUERY_TYPE for a language other than "WQL",
    // WBEM_E_INVALID_QUERY for any other text, WBEM_E_INVALID_CLASS for a class
    // this machine does not have, WBEM_E_PROVIDER_FAILURE when the machine's
    // source of the class exists but cannot be read, WBEM_E_INVALID_PARAMETER
    // for null arguments or unknown flags.
    virtual HRESULT STDMETHODCALLTYPE ExecQuery(BSTR strQueryLanguage, BSTR strQuery, LONG lFlags,
                                                IWbemContext* pCtx,
                                                IEnumWbemClassObject** ppEnum) = 0;

protected:
    ~IWbemServices() = default;
};

struct IWbemLocator : IUnknown {
    VEYRA_INTERFACE_ID(0xDC12A687, 0x737F, 0x11CF, 0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24);

    // Connects to a namespace of the local machine; "ROOT\CIMV2" (in any case)
    // is the one this machine has, any other is WBEM_E_INVALID_NAMESPACE.
    virtual HRESULT STDMETHODCALLTYPE ConnectServer(BSTR strNetworkResource, BSTR strUser,
                                                    BSTR strPassword, BSTR strLocale,
                                                    LONG lSecurityFlags, BSTR strAuthority,
                                                    IWbemContext* pCtx,
                                                    IWbemServices** ppNamespace) = 0;

protected:
    ~IWbemLocator() = default;
};

inline constexpr IID IID_IWbemClassObject = IWbemClassObject::kIid;
inline constexpr IID IID_IEnumWbemClassObject = IEnumWbemClassObject::kIid;
inline constexpr IID IID_IWbemServices = IWbemServices::kIid;
inline constexpr IID IID_IWbemLocator = IWbemLocator::kIid;
inline constexpr CLSID CLSID_WbemLocator{
    0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
