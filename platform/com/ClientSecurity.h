#pragma once
// The security blanket of a proxy: how calls through it authenticate and how
// far the server may act as the caller. A proxy carries IClientSecurity; an
// object without it is no proxy and has no blanket.

#include "platform/com/Unknown.h"

// Authentication services.
constexpr DWORD RPC_C_AUTHN_NONE = 0;
constexpr DWORD RPC_C_AUTHN_GSS_NEGOTIATE = 9;
constexpr DWORD RPC_C_AUTHN_WINNT = 10;
constexpr DWORD RPC_C_AUTHN_DEFAULT = 0xFFFFFFFF;

// Authorisation services.
constexpr DWORD RPC_C_AUTHZ_NONE = 0;
constexpr DWORD RPC_C_AUTHZ_NAME = 1;
constexpr DWORD RPC_C_AUTHZ_DCE = 2;
constexpr DWORD RPC_C_AUTHZ_DEFAULT = 0xFFFFFFFF;

// Authentication levels, from the process default up to encrypted packets.
constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_NONE = 1;
constexpr DWORD RPC_C_AUTHN_LEVEL_CONNECT = 2;
constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT = 4;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_INTEGRITY = 5;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;

// Impersonation levels.
constexpr DWORD RPC_C_IMP_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_IMP_LEVEL_ANONYMOUS = 1;
constexpr DWORD RPC_C_IMP_LEVEL_IDENTIFY = 2;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD RPC_C_IMP_LEVEL_DELEGATE = 4;

constexpr DWORD EOAC_NONE = 0;

// The Win32 error of an authentication service the machine does not offer.
constexpr DWORD RPC_S_UNKNOWN_AUTHN_SERVICE = 1747;

using RPC_AUTH_IDENTITY_HANDLE = void*;

struct IClientSecurity : IUnknown {
    VEYRA_INTERFACE_ID(0x0000013D, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

    virtual HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown* pProxy, DWORD* pAuthnSvc,
                                                   DWORD* pAuthzSvc, WCHAR** pServerPrincName,
                                                   DWORD* pAuthnLevel, DWORD* pImpLevel,
                                                   void** pAuthInfo, DWORD* pCapabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown* pProxy, DWORD dwAuthnSvc,
                                                 DWORD dwAuthzSvc, WCHAR* pServerPrincName,
                                                 DWORD dwAuthnLevel, DWORD dwImpLevel,
                                                 void* pAuthInfo, DWORD dwCapabilities) = 0;

protected:
    ~IClientSecurity() = default;
};

inline constexpr IID IID_IClientSecurity = IClientSecurity::kIid;

extern "C" {
// Sets the blanket through the proxy's IClientSecurity: E_NOINTERFACE for an
// object that is no proxy, otherwise what SetBlanket answers.
HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc,
                          WCHAR* pServerPrincName, DWORD dwAuthnLevel, DWORD dwImpLevel,
                          RPC_AUTH_IDENTITY_HANDLE pAuthInfo, DWORD dwCapabilities);
// Reads the blanket back; each out-pointer may be null.
HRESULT CoQueryProxyBlanket(IUnknown* pProxy, DWORD* pwAuthnSvc, DWORD* pAuthzSvc,
                            WCHAR** pServerPrincName, DWORD* pAuthnLevel, DWORD* pImpLevel,
                            RPC_AUTH_IDENTITY_HANDLE* pAuthInfo, DWORD* pCapabilities);
}

namespace veyra::platform {

// A blanket as a proxy of this layer keeps it, with the platform's checks.
struct ProxyBlanket {
    DWORD authnService = RPC_C_AUTHN_WINNT;
    DWORD authzService = RPC_C_AUTHZ_NONE;
    DWORD authnLevel = RPC_C_AUTHN_LEVEL_CONNECT;
    DWORD impLevel = RPC_C_IMP_LEVEL_IDENTIFY;
    DWORD capabilities = EOAC_NONE;

    // HRESULT_FROM_WIN32(RPC_S_UNKNOWN_AUTHN_SERVICE) for a service other than
    // NTLM, Negotiate, none or the default (this machine has no domain);
    // E_INVALIDARG for an unknown authorisation service or an out-of-range level.
    // The blanket stays as it was on failure.
    HRESULT Set(DWORD authn, DWORD authz, DWORD level, DWORD imp, DWORD caps);
};

}  // namespace veyra::platform
