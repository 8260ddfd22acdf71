// A connection to ROOT\CIMV2: WQL queries over the machine's classes, and the
// proxy blanket every connection to the platform's WMI service carries.

#include "platform/com/ClientSecurity.h"
#include "platform/mf/ComObjectBase.h"
#include "platform/mf/NoThrow.h"
#include "platform/oleaut/Bstr.h"
#include "platform/wmi/ManagementClasses.h"
#include "platform/wmi/WbemObjects.h"

#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace veyra::platform::wmi {
namespace {

// Answers WQL queries by checking the text strictly, finding the named class and running its read
// function on the machine. ExecQuery splits the query into words, and the objects read go to an
// enumerator that is handed to the caller. Reading finishes before ExecQuery returns, so the
// accepted flags, these four, are checked but do not alter how a query runs. Beside this, the
// connection keeps a security blanket under a mutex, which queries do not touch.
constexpr LONG kQueryFlags = WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY |
                             WBEM_FLAG_ENSURE_LOCATABLE | WBEM_FLAG_DIRECT_READ;

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Splits at runs of white space, so leading, trailing and repeated spaces produce no empty words.
// The views point into the caller's text and are valid only as long as it is.
std::vector<std::u16string_view> Words(std::u16string_view text)
{
    std::vector<std::u16string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

// Tells a malformed query from an unknown class: "Win32_Processor;" fails here and makes the query
// invalid, while a well-formed name goes on to the class look-up.
bool IsClassName(std::u16string_view name)
{
    const auto letter = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    };
    if (name.empty() || !letter(name.front())) {
        return false;
    }
    for (char16_t c : name) {
        if (!letter(c) && !(c >= u'0' && c <= u'9')) {
            return false;
        }
    }
    return true;
}

// Takes the length from the BSTR itself, so an embedded null character does not cut the text
// short. A null BSTR is an empty string.
std::u16string_view TextOf(BSTR text)
{
    return text == nullptr ? std::u16string_view() : std::u16string_view(text, SysStringLen(text));
}

class Services final : public ComObjectBase<IWbemServices, IClientSecurity> {
public:
    explicit Services(MachineRoot machine) : machine_(std::move(machine)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IWbemServices) {
            // Both bases derive from IUnknown, so a direct cast would be ambiguous. Going through
            // IWbemServices each time also gives IUnknown the one stable pointer that COM uses to
            // compare object identity.
            return Answer(static_cast<IWbemServices*>(this), result);
        }
        if (iid == IID_IClientSecurity) {
            return Answer(static_cast<IClientSecurity*>(this), result);
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE ExecQuery(BSTR strQueryLanguage, BSTR strQuery, LONG lFlags,
                                        IWbemContext*, IEnumWbemClassObject** ppEnum) override
    {
        // Checked before anything else because the next step clears *ppEnum, which leaves it null
        // on every later error return.
        if (ppEnum == nullptr) {
            return WBEM_E_INVALID_PARAMETER;
        }
        *ppEnum = nullptr;
        // A flag bit outside the mask 0x330 is refused: 0x30 passes, 0x31 does not.
        if (strQueryLanguage == nullptr || strQuery == nullptr || (lFlags & ~kQueryFlags) != 0) {
            return WBEM_E_INVALID_PARAMETER;
        }
        if (!SameName(TextOf(strQueryLanguage), u"WQL")) {
            return WBEM_E_INVALID_QUERY_TYPE;
        }
        const std::vector<std::u16string_view> words = Words(TextOf(strQuery));
        // Exactly four words are allowed, so a property list, a WHERE clause or "*FROM" without a
        // space is an invalid query. Only the keywords and the class name ignore case.
        if (words.size() != 4 || !SameName(words[0], u"SELECT") || words[1] != u"*" ||
            !SameName(words[2], u"FROM") || !IsClassName(words[3])) {
            return WBEM_E_INVALID_QUERY;
        }
        const ManagementClass* found = FindClass(words[3]);
        if (found == nullptr) {
            return WBEM_E_INVALID_CLASS;
        }
        // Turns failures while reading or building the enumerator into result codes. The
        // assignment comes last, so *ppEnum is still null if either throws.
        try {
            *ppEnum = NewObjectEnumerator(found->read(machine_));
            return WBEM_S_NO_ERROR;
        } catch (const SourceFailure&) {
            return WBEM_E_PROVIDER_FAILURE;
        } catch (const std::bad_alloc&) {
            // Must stand before the std::exception handler, which would otherwise catch bad_alloc
            // first and report a general failure.
            return WBEM_E_OUT_OF_MEMORY;
        } catch (const std::exception&) {
            return WBEM_E_FAILED;
        }
    }

    // IClientSecurity: the blanket is kept and answered; calls here do not
    // cross a process, so it changes nothing else.
    HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD* pAuthnSvc, DWORD* pAuthzSvc,
                                           WCHAR** pServerPrincName, DWORD* pAuthnLevel,
                                           DWORD* pImpLevel, void** pAuthInfo,
                                           DWORD* pCapabilities) override
    {
        const std::lock_guard lock(mutex_);
        // Each output is optional; a null pointer means the caller does not want that value.
        const auto put = [](auto* target, auto value) {
            if (target != nullptr) {
                *target = value;
            }
        };
        put(pAuthnSvc, blanket_.authnService);
        put(pAuthzSvc, blanket_.authzService);
        // The principal name and the authentication data are not kept by SetBlanket, so both are
        // answered as null.
        put(pServerPrincName, static_cast<WCHAR*>(nullptr));
        put(pAuthnLevel, blanket_.authnLevel);
        put(pImpLevel, blanket_.impLevel);
        put(pAuthInfo, static_cast<void*>(nullptr));
        put(pCapabilities, blanket_.capabilities);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD dwAuthnSvc, DWORD dwAuthzSvc, WCHAR*,
                                         DWORD dwAuthnLevel, DWORD dwImpLevel, void*,
                                         DWORD dwCapabilities) override
    {
        // Held through the whole update, so a concurrent QueryBlanket cannot see a mix of old and
        // new values.
        const std::lock_guard lock(mutex_);
        return blanket_.Set(dwAuthnSvc, dwAuthzSvc, dwAuthnLevel, dwImpLevel, dwCapabilities);
    }

private:
    // Const after construction, so ExecQuery reads it without taking the mutex.
    const MachineRoot machine_;
    std::mutex mutex_;
    ProxyBlanket blanket_;  // guarded by mutex_
};

}  // namespace

IWbemServices* NewServices(MachineRoot machine)
{
    return new Services(std::move(machine));
}

}  // namespace veyra::platform::wmi
