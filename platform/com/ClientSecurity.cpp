/*
 * Gives callers free functions for a proxy's security blanket and checks the settings of a stored
 * one. Both functions ask the object for IClientSecurity and pass their arguments on unchanged, so
 * the proxy decides the outcome; ProxyBlanket::Set does the checking for a blanket kept in that
 * struct.
 */
#include "platform/com/ClientSecurity.h"

extern "C" HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc,
                                     WCHAR* pServerPrincName, DWORD dwAuthnLevel, DWORD dwImpLevel,
                                     RPC_AUTH_IDENTITY_HANDLE pAuthInfo, DWORD dwCapabilities)
{
    // Holds the reference for the length of the call and releases it on each return.
    ComPtr<IClientSecurity> security;
    const HRESULT hr = QueryInterfaceAs(pProxy, security.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    return security->SetBlanket(pProxy, dwAuthnSvc, dwAuthzSvc, pServerPrincName, dwAuthnLevel,
                                dwImpLevel, pAuthInfo, dwCapabilities);
}

extern "C" HRESULT CoQueryProxyBlanket(IUnknown* pProxy, DWORD* pwAuthnSvc, DWORD* pAuthzSvc,
                                       WCHAR** pServerPrincName, DWORD* pAuthnLevel,
                                       DWORD* pImpLevel, RPC_AUTH_IDENTITY_HANDLE* pAuthInfo,
                                       DWORD* pCapabilities)
{
    ComPtr<IClientSecurity> security;
    const HRESULT hr = QueryInterfaceAs(pProxy, security.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    return security->QueryBlanket(pProxy, pwAuthnSvc, pAuthzSvc, pServerPrincName, pAuthnLevel,
                                  pImpLevel, pAuthInfo, pCapabilities);
}

namespace veyra::platform {

HRESULT ProxyBlanket::Set(DWORD authn, DWORD authz, DWORD level, DWORD imp, DWORD caps)
{
    if (authn != RPC_C_AUTHN_NONE && authn != RPC_C_AUTHN_GSS_NEGOTIATE &&
        authn != RPC_C_AUTHN_WINNT && authn != RPC_C_AUTHN_DEFAULT) {
        return HRESULT_FROM_WIN32(RPC_S_UNKNOWN_AUTHN_SERVICE);
    }
    // The default authorisation service is 0xFFFFFFFF, above RPC_C_AUTHZ_DCE, and so needs its own
    // exception. Both levels are unsigned and start at 0, so an upper bound is enough: level 6
    // passes, 7 fails.
    if ((authz > RPC_C_AUTHZ_DCE && authz != RPC_C_AUTHZ_DEFAULT) ||
        level > RPC_C_AUTHN_LEVEL_PKT_PRIVACY || imp > RPC_C_IMP_LEVEL_DELEGATE) {
        return E_INVALIDARG;
    }
    // Assigned only after both checks, which keeps the old blanket whole on failure.
    authnService = authn;
    authzService = authz;
    authnLevel = level;
    impLevel = imp;
    capabilities = caps;
    return S_OK;
}

}  // namespace veyra::platform
