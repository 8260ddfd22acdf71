#pragma once
// Creating objects of registered classes: the class's in-process server is the
// library that HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names.

#include "platform/com/Unknown.h"

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER,
};

extern "C" {
// Asks the class's server for its class object. The calling thread must be in
// an apartment (CO_E_NOTINITIALIZED). The platform's own classes (the WMI
// locator, CLSID_WbemLocator) are served by the platform library itself. Only
// in-process servers exist here:
// REGDB_E_CLASSNOTREG when the context does not include CLSCTX_INPROC_SERVER
// or the class has no InprocServer32 path; REGDB_E_READREGDB when the
// registry cannot be read (a damaged database, say); the loader's error as an HRESULT
// when the library does not load; CO_E_ERRORINDLL when it has no
// DllGetClassObject. A server library, once loaded, stays for the life of the
// process: its objects and threads may outlive every reference COM knows of.
// The remote server information must be null (E_INVALIDARG).
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                         LPVOID* ppv);

// Creates one object through the class object's IClassFactory::CreateInstance.
// E_POINTER for a null ppv; otherwise *ppv is null on every failure.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv);
}
