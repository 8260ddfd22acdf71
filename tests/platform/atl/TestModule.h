#pragma once
// A module of the test program's own, with one class, for the tests of the
// module side: the class counts its objects and can be told to fail.

#include "platform/atl/DllModule.h"

#include <atomic>
#include <stdexcept>

namespace veyra::test {

struct IThing : IUnknown {
    VEYRA_INTERFACE_ID(0x7A3B5C01, 0x4D2E, 0x4F10, 0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x01);
    virtual int STDMETHODCALLTYPE Answer() = 0;

protected:
    ~IThing() = default;
};

// Implemented by nobody.
struct INothing : IUnknown {
    VEYRA_INTERFACE_ID(0x7A3B5C02, 0x4D2E, 0x4F10, 0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x02);

protected:
    ~INothing() = default;
};

inline constexpr CLSID kThingClsid{
    0x7A3B5C03, 0x4D2E, 0x4F10, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x03}};
inline constexpr CLSID kOtherClsid{
    0x7A3B5C04, 0x4D2E, 0x4F10, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x04}};
inline constexpr GUID kThingLibid{
    0x7A3B5C05, 0x4D2E, 0x4F10, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x05}};

struct ThingCounters {
    std::atomic<int> live{0};
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    // The module's lock count while the last object was being destroyed.
    std::atomic<LONG> lockCountInDestructor{-1};
    bool throwInConstructor = false;
};

inline ThingCounters g_thing;

class CThing : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
               public ATL::CComCoClass<CThing, &kThingClsid>,
               public IThing {
public:
    CThing()
    {
        if (g_thing.throwInConstructor) {
            throw std::runtime_error("thing refused");
        }
        ++g_thing.live;
    }
    ~CThing()
    {
        --g_thing.live;
        g_thing.lockCountInDestructor = ATL::_pAtlModule->GetLockCount();
    }

    BEGIN_COM_MAP(CThing)
    COM_INTERFACE_ENTRY(IThing)
    END_COM_MAP()

    static void ObjectMain(bool starting) { ++(starting ? g_thing.started : g_thing.stopped); }

    int STDMETHODCALLTYPE Answer() override { return 42; }
};

inline ATL::ObjectMapEntry g_thingMap[] = {ATL::ObjectEntry<CThing>(106)};

class CThingModule : public ATL::CAtlDllModuleT<CThingModule> {
public:
    CThingModule() : CAtlDllModuleT(g_thingMap) {}

    DECLARE_LIBID(kThingLibid)
    DECLARE_REGISTRY_APPID_RESOURCEID(101, u"{7A3B5C06-4D2E-4F10-9122-334455667706}")
};

}  // namespace veyra::test
