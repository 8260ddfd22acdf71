// The client's failure table and its readers' rules, against a WMI of the
// test's own: this program's CoCreateInstance hands out a locator double when
// a test arms one and asks the platform otherwise.

#include "diagnostics/WmiClient.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClientSecurity.h"
#include "platform/mf/ComObjectBase.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <variant>
#include <vector>

namespace {

// Live doubles, so that every test can tell that all were released.
std::atomic<int> g_liveDoubles{0};

// Counting sits in this shared base, so a double adds to the total on construction and leaves it
// in its destructor, whichever interface it implements. A reference that is never given back keeps
// its double alive and shows as a total above zero.
template <class... Interfaces>
class Double : public ComObjectBase<Interfaces...> {
protected:
    Double() { ++g_liveDoubles; }
    ~Double() override { --g_liveDoubles; }
};

using Value = std::variant<std::monostate, std::u16string, std::int32_t>;
using Properties = std::map<std::u16string, Value>;

class ObjectDouble final : public Double<IWbemClassObject> {
public:
    explicit ObjectDouble(Properties properties) : properties_(std::move(properties)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (iid == IID_IUnknown || iid == IID_IWbemClassObject) {
            return Answer(static_cast<IWbemClassObject*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    // Three outcomes are kept apart here. A name absent from the map gives WBEM_E_NOT_FOUND with
    // `value` untouched, an empty Value succeeds with VT_NULL, and text or a number succeeds with
    // VT_BSTR or VT_I4. Readers can thus be tested on a missing property as well as on a null one.
    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE*, LONG*) override
    {
        const auto found = properties_.find(name);
        if (found == properties_.end()) {
            return WBEM_E_NOT_FOUND;
        }
        if (const auto* text = std::get_if<std::u16string>(&found->second)) {
            value->vt = VT_BSTR;
            // By COM's rule for out parameters the new string belongs to the caller, who frees it
            // by clearing the VARIANT.
            value->bstrVal = SysAllocString(text->c_str());
        } else if (const auto* number = std::get_if<std::int32_t>(&found->second)) {
            value->vt = VT_I4;
            value->lVal = *number;
        } else {
            value->vt = VT_NULL;
        }
        return WBEM_S_NO_ERROR;
    }

private:
    Properties properties_;
};

class EnumeratorDouble final : public Double<IEnumWbemClassObject> {
public:
    explicit EnumeratorDouble(std::vector<Properties> objects) : objects_(std::move(objects)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (iid == IID_IUnknown || iid == IID_IEnumWbemClassObject) {
            return Answer(static_cast<IEnumWbemClassObject*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    // Answers with a failure code on every call, which the readers do not examine.
    HRESULT STDMETHODCALLTYPE Next(LONG, ULONG, IWbemClassObject** objects,
                                   ULONG* returned) override
    {
        *returned = 0;
        // One object at most is handed out per call, whatever count was asked. With two objects,
        // calls one and two set `*returned` to 1 and the third leaves it 0, and that count is the
        // only sign of the end.
        if (next_ < objects_.size()) {
            objects[0] = new ObjectDouble(objects_[next_++]);
            *returned = 1;
        }
        return WBEM_E_FAILED;
    }

private:
    std::vector<Properties> objects_;
    std::size_t next_ = 0;
};

// What the doubles answer at each step of a connection and a query. The defaults let every step
// succeed with no objects in any class, so a test sets only what it wants to differ.
struct World {
    HRESULT create = S_OK;
    HRESULT connect = S_OK;
    // When false, the services double refuses IClientSecurity, which makes setting the proxy
    // blanket fail with E_NOINTERFACE, 0x80004002.
    bool proxy = true;
    HRESULT query = S_OK;
    // Objects by class name. A name that is not listed yields an empty enumeration rather than an
    // error.
    std::map<std::u16string, std::vector<Properties>> classes;
};

// One object carries both interfaces, because setting a blanket begins by asking the proxy for
// IClientSecurity.
class ServicesDouble final : public Double<IWbemServices, IClientSecurity> {
public:
    explicit ServicesDouble(const World& world) : world_(world) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (iid == IID_IUnknown || iid == IID_IWbemServices) {
            // IUnknown is reachable through both bases, so the cast has to pick one. Using the
            // IWbemServices side each time also gives the object a single COM identity.
            return Answer(static_cast<IWbemServices*>(this), result);
        }
        if (iid == IID_IClientSecurity && world_.proxy) {
            return Answer(static_cast<IClientSecurity*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ExecQuery(BSTR language, BSTR query, LONG flags, IWbemContext*,
                                        IEnumWbemClassObject** result) override
    {
        EXPECT_EQ(std::u16string(language), u"WQL");
        EXPECT_EQ(flags, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY);
        // The failure returns before `*result` is written, so the caller gets no enumerator to
        // release.
        if (FAILED(world_.query)) {
            return world_.query;
        }
        const std::u16string text(query);
        // Cuts the 14 characters of the fixed prefix off, so "SELECT * FROM Win32_DiskDrive" looks
        // up "Win32_DiskDrive".
        const std::u16string className = text.substr(std::u16string(u"SELECT * FROM ").size());
        const auto found = world_.classes.find(className);
        *result = new EnumeratorDouble(found == world_.classes.end() ? std::vector<Properties>{}
                                                                     : found->second);
        return WBEM_S_NO_ERROR;
    }
    HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD*, DWORD*, WCHAR**, DWORD*, DWORD*,
                                           void**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    // A wrong argument is recorded as a failure of the running test, but the call still succeeds,
    // so the client carries on and the test can report more.
    HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD authn, DWORD authz, WCHAR*, DWORD level,
                                         DWORD impersonation, void*, DWORD capabilities) override
    {
        EXPECT_EQ(authn, RPC_C_AUTHN_WINNT);
        EXPECT_EQ(authz, RPC_C_AUTHZ_NONE);
        EXPECT_EQ(level, RPC_C_AUTHN_LEVEL_CALL);
        EXPECT_EQ(impersonation, RPC_C_IMP_LEVEL_IMPERSONATE);
        EXPECT_EQ(capabilities, EOAC_NONE);
        return S_OK;
    }

private:
    // A reference to the fixture's World, which must outlive this double. Changes a test makes
    // after connecting are therefore seen by later queries.
    const World& world_;
};

class LocatorDouble final : public Double<IWbemLocator> {
public:
    explicit LocatorDouble(const World& world) : world_(world) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (iid == IID_IUnknown || iid == IID_IWbemLocator) {
            return Answer(static_cast<IWbemLocator*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ConnectServer(BSTR resource, BSTR user, BSTR password, BSTR locale,
                                            LONG flags, BSTR authority, IWbemContext* context,
                                            IWbemServices** services) override
    {
        EXPECT_EQ(std::u16string(resource), u"ROOT\\CIMV2");
        EXPECT_TRUE(user == nullptr && password == nullptr && locale == nullptr &&
                    authority == nullptr && context == nullptr && flags == 0);
        // Argument checks come first, so they also run when the connection is set to fail.
        if (FAILED(world_.connect)) {
            return world_.connect;
        }
        *services = new ServicesDouble(world_);
        return WBEM_S_NO_ERROR;
    }

private:
    const World& world_;
};

// Null means disarmed. The fixture points it at its own World for the length of one test.
const World* g_world = nullptr;

}  // namespace

// The client's call lands here rather than in the platform library.
extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                    REFIID riid, LPVOID* ppv)
{
    if (g_world == nullptr) {
        using Platform = HRESULT (*)(REFCLSID, IUnknown*, DWORD, REFIID, LPVOID*);
        // RTLD_NEXT finds the definition that follows this program's own in the search order, so
        // the call does not come back here. `__func__` serves as the symbol name because extern
        // "C" leaves it unmangled. The lookup is done once and kept.
        static const auto platform = reinterpret_cast<Platform>(dlsym(RTLD_NEXT, __func__));
        return platform(rclsid, pUnkOuter, dwClsContext, riid, ppv);
    }
    EXPECT_EQ(rclsid, CLSID_WbemLocator);
    EXPECT_EQ(riid, IID_IWbemLocator);
    EXPECT_EQ(dwClsContext, static_cast<DWORD>(CLSCTX_INPROC_SERVER));
    if (FAILED(g_world->create)) {
        return g_world->create;
    }
    *ppv = static_cast<IWbemLocator*>(new LocatorDouble(*g_world));
    return S_OK;
}

namespace {

class WmiClientDoubles : public ::testing::Test {
protected:
    void SetUp() override { g_world = &world_; }
    void TearDown() override
    {
        // Disarmed before the World dies with the fixture, so no later activation can reach it.
        // The test body's clients are already destroyed by now.
        g_world = nullptr;
        EXPECT_EQ(g_liveDoubles, 0) << "a double was not released";
        // Every failure ended the thread's COM use, every success its destructor.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // Balances the initialisation just above. Its S_OK showed that the thread had none left: a
        // remaining multithreaded one would have given RPC_E_CHANGED_MODE, a single-threaded one
        // S_FALSE.
        CoUninitialize();
    }

    // Builds a client and destroys it at once. An empty result means construction succeeded, so
    // comparing with an expected message also catches an error that never came.
    std::string ConstructionError()
    {
        try {
            WMIC wmic;
        } catch (const WMIC_ERROR& error) {
            return error.what();
        }
        return {};
    }

    World world_;
};

TEST_F(WmiClientDoubles, EachFailedStepNamesItselfAndItsCode)
{
    struct Step {
        HRESULT create;
        HRESULT connect;
        bool proxy;
        const char* message;
        const char* printed;
    };
    // Each row lets the steps before its own succeed, so the failure moves one step further along:
    // create, connect, blanket.
    const Step steps[] = {
        {REGDB_E_CLASSNOTREG, S_OK, true,
         "Failed to create IWbemLocator object. Err code = 0x80040154\n", ""},
        {S_OK, WBEM_E_INVALID_NAMESPACE, true, "Could not connect. Error code = 0x8004100e\n", ""},
        // The connection line is written before the blanket is set.
        {S_OK, S_OK, false, "Could not set proxy blanket. Error code = 0x80004002\n",
         "Connected to ROOT\\CIMV2 WMI namespace\n"},
    };
    for (const Step& step : steps) {
        world_.create = step.create;
        world_.connect = step.connect;
        world_.proxy = step.proxy;
        // Only one capture of stdout may be active at a time, so each turn starts its own and
        // collects it before the next.
        testing::internal::CaptureStdout();
        EXPECT_EQ(ConstructionError(), step.message);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), step.printed);
        // Checked per row as well as in TearDown, so that a leak is reported beside the step that
        // caused it.
        EXPECT_EQ(g_liveDoubles, 0) << step.message;
    }
}

TEST_F(WmiClientDoubles, FailedQueryPrintsItsCodeWithoutTheClassName)
{
    world_.query = WBEM_E_INVALID_CLASS;
    WMIC wmic;
    try {
        wmic.getBios();
        ADD_FAILURE() << "no error";
    } catch (const WMIC_ERROR& error) {
        EXPECT_STREQ(error.what(), "Query for xxx failed. Error code = 0x80041010\n");
    }
    // The client is still in scope here, so a count of zero shows that the failed query itself
    // released the connection, not the destructor.
    EXPECT_EQ(g_liveDoubles, 0);
}

TEST_F(WmiClientDoubles, SizesAreWholeGibibytesOfDecimalText)
{
    // Divided by 1073741824 and rounded down, one byte less than a gibibyte gives 0 and
    // 512110190592 gives 476. Text without digits, a number in place of text and a null all give
    // 0.
    world_.classes[u"Win32_DiskDrive"] = {
        {{u"Size", u"1073741823"}},   {{u"Size", u"1073741824"}}, {{u"Size", u"8589934592"}},
        {{u"Size", u"512110190592"}}, {{u"Size", u"many"}},       {{u"Size", std::int32_t{5}}},
        {{u"Size", Value()}},
    };
    world_.classes[u"Win32_PhysicalMemory"] = {
        {{u"Capacity", u"17179869184"}, {u"Speed", std::int32_t{3200}}}};
    WMIC wmic;
    std::vector<std::uint64_t> sizes;
    for (const DiskDriveInfo& disk : wmic.getDiskDrives()) {
        sizes.push_back(disk.size);
    }
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{0, 1, 8, 476, 0, 0, 0}));
    const std::vector<PhysicalMemoryInfo> modules = wmic.getPhysicalMemory();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].size, 16u);
    EXPECT_EQ(modules[0].speed, 3200u);
}

TEST_F(WmiClientDoubles, NumbersAreTheirUnsignedBitsAndClocksGigahertz)
{
    // The signed -1 must come back as 0xFFFFFFFF, and 2592 MHz as 2.592 GHz. ProcessId is a text
    // field, so its "77" is taken where the text "16" for ThreadCount is not.
    world_.classes[u"Win32_Processor"] = {
        {{u"NumberOfCores", std::int32_t{-1}},
         {u"MaxClockSpeed", std::int32_t{2592}},
         {u"ThreadCount", u"16"},
         {u"ProcessId", u"77"}},
    };
    WMIC wmic;
    const std::vector<ProcessorInfo> processors = wmic.getProcessors();
    ASSERT_EQ(processors.size(), 1u);
    EXPECT_EQ(processors[0].numberOfCores, 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(processors[0].maxClockSpeed, 2.592);
    // Text where a number belongs is not taken.
    EXPECT_EQ(processors[0].threadCount, 0u);
    EXPECT_EQ(processors[0].processID, u"77");
}

TEST_F(WmiClientDoubles, SingleRecordClassTakesEachFieldFromTheLastObjectThatGivesIt)
{
    // The second object replaces Caption, but its null Version leaves the "1" of the first
    // standing. BuildNumber is given as a number where text belongs, so it stays empty.
    world_.classes[u"Win32_OperatingSystem"] = {
        {{u"Caption", u"First"}, {u"Version", u"1"}},
        {{u"Caption", u"Second"}, {u"Version", Value()}, {u"BuildNumber", std::int32_t{7}}},
    };
    WMIC wmic;
    const OperatingSystemInfo system = wmic.getOperatingSystem();
    EXPECT_EQ(system.name, u"Second");
    EXPECT_EQ(system.version, u"1");
    EXPECT_EQ(system.buildNumber, u"");
}

}  // namespace
