/*
 * Gives a test a live WMI connection and turns query results into plain values. SetUp joins the
 * apartment, creates the locator and connects; Objects then runs a query through Exec and collects
 * what it finds, and Text and Number read single properties. The COM calls depend on the apartment
 * SetUp enters, so a test's own interface pointers have to be gone before TearDown leaves it.
 */
#pragma once
// Connecting to ROOT\CIMV2 and reading query results, for the tests.

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/wmi/Wbem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veyra::test {

// A thread in the multithreaded apartment with a connection, as clients hold it.
class WmiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(
            CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                             reinterpret_cast<void**>(locator_.ReleaseAndGetAddressOf())),
            S_OK);
        services_ = Connect(u"ROOT\\CIMV2");
        ASSERT_TRUE(services_);
    }
    void TearDown() override
    {
        // The interfaces go first, because CoUninitialize may unload the servers that implement
        // them, while the members' destructors run only later.
        services_.Reset();
        locator_.Reset();
        CoUninitialize();
    }

    ComPtr<IWbemServices> Connect(const char16_t* name, HRESULT* result = nullptr)
    {
        BSTR resource = SysAllocString(name);
        ComPtr<IWbemServices> services;
        const HRESULT hr = locator_->ConnectServer(resource, nullptr, nullptr, nullptr, 0, nullptr,
                                                   nullptr, services.ReleaseAndGetAddressOf());
        SysFreeString(resource);
        if (result != nullptr) {
            *result = hr;
        }
        return services;
    }

    // ExecQuery may return before any object is ready, which moves the waiting into Next.
    // Forward-only results can be walked once, so a second pass needs a new query.
    HRESULT Exec(const char16_t* language, const char16_t* query,
                 ComPtr<IEnumWbemClassObject>* result)
    {
        BSTR languageText = SysAllocString(language);
        BSTR queryText = SysAllocString(query);
        const HRESULT hr = services_->ExecQuery(
            languageText, queryText, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
            result->ReleaseAndGetAddressOf());
        SysFreeString(languageText);
        SysFreeString(queryText);
        return hr;
    }

    // Every object of a class; a failed query fails the test.
    std::vector<ComPtr<IWbemClassObject>> Objects(const std::u16string& className)
    {
        ComPtr<IEnumWbemClassObject> enumerator;
        const std::u16string query = u"SELECT * FROM " + className;
        EXPECT_EQ(Exec(u"WQL", query.c_str(), &enumerator), WBEM_S_NO_ERROR);
        std::vector<ComPtr<IWbemClassObject>> objects;
        // EXPECT_EQ does not leave the function, so a failed query that leaves the enumerator null
        // skips the loop and gives an empty list.
        for (; enumerator;) {
            IWbemClassObject* object = nullptr;
            ULONG returned = 0;
            // Fetches one object per call with no timeout; a returned count of 0 ends the walk.
            enumerator->Next(WBEM_INFINITE, 1, &object, &returned);
            if (returned == 0) {
                break;
            }
            objects.push_back(ComPtr<IWbemClassObject>::Attach(object));
        }
        return objects;
    }

    ComPtr<IWbemLocator> locator_;
    ComPtr<IWbemServices> services_;
};

// A text property: its text, or nullopt for NULL; another type fails the test.
inline std::optional<std::string> Text(IWbemClassObject* object, const char16_t* property)
{
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(object->Get(property, 0, &value, nullptr, nullptr), WBEM_S_NO_ERROR);
    std::optional<std::string> text;
    if (value.vt == VT_BSTR) {
        const std::u16string wide(value.bstrVal, SysStringLen(value.bstrVal));
        text = std::string(wide.begin(), wide.end());  // the tests' texts are ASCII
    } else {
        // A value still VT_EMPTY from VariantInit fails here too, so only a real NULL gives
        // nullopt quietly.
        EXPECT_EQ(value.vt, VT_NULL);
    }
    VariantClear(&value);
    return text;
}

// A 32-bit property: its value, or nullopt for NULL; another type fails the test.
inline std::optional<std::int32_t> Number(IWbemClassObject* object, const char16_t* property)
{
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(object->Get(property, 0, &value, nullptr, nullptr), WBEM_S_NO_ERROR);
    std::optional<std::int32_t> number;
    // WMI carries unsigned 32-bit properties as VT_I4 as well, so 0xFFFFFFFF reads as -1.
    if (value.vt == VT_I4) {
        number = value.lVal;
    } else {
        EXPECT_EQ(value.vt, VT_NULL);
    }
    return number;
}

}  // namespace veyra::test
