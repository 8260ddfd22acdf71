// The locator, the connection and its queries, as the platform answers them.

#include "platform/com/ClientSecurity.h"
#include "tests/platform/wmi/FakeMachine.h"
#include "tests/platform/wmi/WmiQuery.h"

#include <thread>

namespace {

using veyra::test::Text;

// Google Test builds a new fixture for each test, and machine_ with it, so VEYRA_MACHINE_ROOT
// already names an empty folder when SetUp and the test body run.
class Connection : public veyra::test::WmiTest {
protected:
    // A machine with only a board, so that results do not depend on this one.
    veyra::test::FakeMachine machine_;
};

TEST_F(Connection, KnowsOnlyRootCimv2InAnyCase)
{
    HRESULT hr = S_OK;
    EXPECT_TRUE(Connect(u"root\\cimv2", &hr));
    EXPECT_EQ(hr, WBEM_S_NO_ERROR);
    // The "\\.\" prefix names the local machine and is accepted in front of the namespace.
    EXPECT_TRUE(Connect(u"\\\\.\\ROOT\\CIMV2", &hr));
    EXPECT_FALSE(Connect(u"ROOT\\DEFAULT", &hr));
    EXPECT_EQ(hr, WBEM_E_INVALID_NAMESPACE);
    // A trailing backslash is not trimmed; it makes a different, unknown name.
    EXPECT_FALSE(Connect(u"ROOT\\CIMV2\\", &hr));
    EXPECT_EQ(hr, WBEM_E_INVALID_NAMESPACE);

    // A pointer that is not null to begin with shows that the refused call cleared it.
    IWbemServices* services = reinterpret_cast<IWbemServices*>(1);
    EXPECT_EQ(
        locator_->ConnectServer(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services),
        WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(services, nullptr);
}

// One query and the result ExecQuery must give for it.
struct QueryCase {
    const char16_t* language;
    const char16_t* query;
    HRESULT result;
};

TEST_F(Connection, RunsOnlySelectAllFromAKnownClass)
{
    // The language, the keywords and the class name match in any case, and blanks or tabs may
    // surround the words. The failures keep three causes apart: an unknown language, text that is
    // not "SELECT * FROM name", and a well-formed query for a class that does not exist.
    // "Win32-BaseBoard" belongs to the second group, as a hyphen cannot be part of a name.
    const QueryCase cases[] = {
        {u"WQL", u"SELECT * FROM Win32_BaseBoard", WBEM_S_NO_ERROR},
        {u"wql", u"  select *\tfrom win32_baseboard ", WBEM_S_NO_ERROR},
        {u"SQL", u"SELECT * FROM Win32_BaseBoard", WBEM_E_INVALID_QUERY_TYPE},
        {u"WQL", u"SELECT Name FROM Win32_BaseBoard", WBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT * FROM Win32_BaseBoard WHERE Name = 'x'", WBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT * FROM", WBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT * FROM Win32-BaseBoard", WBEM_E_INVALID_QUERY},
        {u"WQL", u"", WBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT * FROM Win32_Fan", WBEM_E_INVALID_CLASS},
    };
    for (const QueryCase& c : cases) {
        ComPtr<IEnumWbemClassObject> enumerator;
        // char16_t text cannot be streamed to a narrow message, so a failure shows the length of
        // the query instead.
        EXPECT_EQ(Exec(c.language, c.query, &enumerator), c.result)
            << std::u16string(c.query).size();
        // The machine is empty here, so the accepted queries find no board. They still succeed and
        // give an enumerator; having no objects is not an error.
        EXPECT_EQ(static_cast<bool>(enumerator), c.result == WBEM_S_NO_ERROR);
    }
}

TEST_F(Connection, RefusesNullArgumentsAndUnknownFlags)
{
    BSTR language = SysAllocString(u"WQL");
    BSTR query = SysAllocString(u"SELECT * FROM Win32_BIOS");
    IEnumWbemClassObject* enumerator = nullptr;
    EXPECT_EQ(services_->ExecQuery(nullptr, query, 0, nullptr, &enumerator),
              WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(services_->ExecQuery(language, nullptr, 0, nullptr, &enumerator),
              WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(services_->ExecQuery(language, query, 0, nullptr, nullptr), WBEM_E_INVALID_PARAMETER);
    // Everything but the flag is valid here, so the flag alone causes the refusal.
    EXPECT_EQ(services_->ExecQuery(language, query, 0x1, nullptr, &enumerator),
              WBEM_E_INVALID_PARAMETER);
    // The pointer started as null, so one check at the end covers all the refused calls above.
    EXPECT_EQ(enumerator, nullptr);
    SysFreeString(language);
    SysFreeString(query);
}

TEST_F(Connection, EnumeratorHandsOutEachObjectOnceThenNothing)
{
    // This one file creates the DMI folder, which is what makes the machine have a board.
    machine_.Write("/sys/class/dmi/id/board_vendor", "Tavrel\n");
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_EQ(Exec(u"WQL", u"SELECT * FROM Win32_BaseBoard", &enumerator), WBEM_S_NO_ERROR);
    IWbemClassObject* objects[2] = {};
    ULONG returned = 9;
    // Two objects are asked for and one exists. WBEM_S_FALSE is a success code that says fewer
    // came than were wanted, so the caller has to go by the returned count.
    EXPECT_EQ(enumerator->Next(WBEM_INFINITE, 2, objects, &returned), WBEM_S_FALSE);
    ASSERT_EQ(returned, 1u);
    EXPECT_EQ(Text(objects[0], u"Manufacturer"), "Tavrel");
    // Next hands over a reference that the caller must release.
    objects[0]->Release();
    // The enumerator has moved past the only object and does not start over.
    EXPECT_EQ(enumerator->Next(WBEM_INFINITE, 1, objects, &returned), WBEM_S_FALSE);
    EXPECT_EQ(returned, 0u);
    // WBEM_INFINITE is -1; another negative timeout is refused.
    EXPECT_EQ(enumerator->Next(-2, 1, objects, &returned), WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(enumerator->Next(0, 1, nullptr, &returned), WBEM_E_INVALID_PARAMETER);
}

TEST_F(Connection, GetAnswersTheClassesPropertiesOnly)
{
    // The package id alone makes a processor: one package with one thread, hence the ThreadCount
    // of 1 below.
    machine_.Write("/sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
    const auto processors = Objects(u"Win32_Processor");
    ASSERT_EQ(processors.size(), 1u);
    IWbemClassObject* processor = processors[0].Get();

    VARIANT value;
    VariantInit(&value);
    CIMTYPE type = 0;
    LONG flavor = -1;
    // Property names match in any case.
    EXPECT_EQ(processor->Get(u"threadcount", 0, &value, &type, &flavor), WBEM_S_NO_ERROR);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 1);
    // The two types differ on purpose: CIM_UINT32 is what the class declares, while the variant
    // carries it as the signed VT_I4.
    EXPECT_EQ(type, CIM_UINT32);
    EXPECT_EQ(flavor, WBEM_FLAVOR_ORIGIN_LOCAL);

    // The class has no process id; the name is not the platform's either.
    value.vt = VT_EMPTY;
    EXPECT_EQ(processor->Get(u"ProcessId", 0, &value, nullptr, nullptr), WBEM_E_NOT_FOUND);
    // A failed Get leaves the caller's variant as it was.
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(processor->Get(nullptr, 0, &value, nullptr, nullptr), WBEM_E_INVALID_PARAMETER);
    // The name is valid, so it is the flags value of 1 that is refused.
    EXPECT_EQ(processor->Get(u"Name", 1, &value, nullptr, nullptr), WBEM_E_INVALID_PARAMETER);
    // A type alone may be asked for.
    EXPECT_EQ(processor->Get(u"Name", 0, nullptr, &type, nullptr), WBEM_S_NO_ERROR);
    // The type comes from the class and not from the value: this machine has no cpuinfo, so the
    // name itself is null.
    EXPECT_EQ(type, CIM_STRING);
}

TEST_F(Connection, KeepsTheBlanketTheClientSets)
{
    EXPECT_EQ(
        CoSetProxyBlanket(services_.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
        S_OK);
    // Each start value differs from the one expected below, so an output that was not written
    // would fail its check.
    DWORD authn = 0;
    DWORD authz = 9;
    DWORD level = 0;
    DWORD impersonation = 0;
    DWORD capabilities = 9;
    ASSERT_EQ(CoQueryProxyBlanket(services_.Get(), &authn, &authz, nullptr, &level, &impersonation,
                                  nullptr, &capabilities),
              S_OK);
    EXPECT_EQ(authn, RPC_C_AUTHN_WINNT);
    EXPECT_EQ(authz, RPC_C_AUTHZ_NONE);
    EXPECT_EQ(level, RPC_C_AUTHN_LEVEL_CALL);
    EXPECT_EQ(impersonation, RPC_C_IMP_LEVEL_IMPERSONATE);
    EXPECT_EQ(capabilities, EOAC_NONE);

    // Kerberos needs a domain this machine is not in; refused blankets change nothing.
    EXPECT_EQ(
        CoSetProxyBlanket(services_.Get(), 16, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
        HRESULT_FROM_WIN32(RPC_S_UNKNOWN_AUTHN_SERVICE));
    // Packet privacy is the highest authentication level, so one above it is out of range.
    EXPECT_EQ(CoSetProxyBlanket(services_.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                RPC_C_AUTHN_LEVEL_PKT_PRIVACY + 1, RPC_C_IMP_LEVEL_IMPERSONATE,
                                nullptr, EOAC_NONE),
              E_INVALIDARG);
    // Reads back after both refusals, asking only for two values; the other outputs may be null.
    ASSERT_EQ(CoQueryProxyBlanket(services_.Get(), &authn, nullptr, nullptr, &level, nullptr,
                                  nullptr, nullptr),
              S_OK);
    EXPECT_EQ(authn, RPC_C_AUTHN_WINNT);
    EXPECT_EQ(level, RPC_C_AUTHN_LEVEL_CALL);

    // The locator is an in-process object, no proxy.
    EXPECT_EQ(
        CoSetProxyBlanket(locator_.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
        E_NOINTERFACE);
}

// Uses no fixture because the first activation has to run before this thread enters an apartment.
// The order of the steps is therefore part of the test.
TEST(LocatorActivation, NeedsAnApartmentAndAnInProcessContext)
{
    IWbemLocator* locator = reinterpret_cast<IWbemLocator*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               reinterpret_cast<void**>(&locator)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(locator, nullptr);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // The class is offered in-process only, so asking for a local server finds no registration.
    EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_LOCAL_SERVER, IID_IWbemLocator,
                               reinterpret_cast<void**>(&locator)),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               reinterpret_cast<void**>(&locator)),
              S_OK);
    IUnknown* aggregated = nullptr;
    // COM requires an aggregating caller to ask for IUnknown. The call does so, which leaves the
    // outer object itself as the reason for the refusal.
    EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, locator, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
    // The object has to go before CoUninitialize closes the apartment it was created in.
    locator->Release();
    CoUninitialize();
}

}  // namespace
