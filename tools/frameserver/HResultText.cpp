/*
 * Formats a result code as eight hex digits and adds its symbolic name when a small fixed table
 * has it. HResultText does the formatting and asks Name for the lookup; a code outside the table
 * is shown as the number alone.
 */
#include "tools/frameserver/HResultText.h"

#include "platform/mf/Errors.h"

#include <cstdio>

namespace veyra::frameserver {

namespace {

// The results a frame server meets while it sets up and streams a transform.
const char* Name(HRESULT hr)
{
    struct Known {
        HRESULT hr;
        const char* name;
    };
    // Win32 errors are listed in their HRESULT form, since that is how they arrive: a missing
    // module reads "0x8007007E (ERROR_MOD_NOT_FOUND)". An entry added here needs no other change.
    static constexpr Known kKnown[] = {
        {S_OK, "S_OK"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
        {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
        {REGDB_E_READREGDB, "REGDB_E_READREGDB"},
        {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "ERROR_MOD_NOT_FOUND"},
        {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), "ERROR_BAD_EXE_FORMAT"},
        {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
        {MF_E_BUFFERTOOSMALL, "MF_E_BUFFERTOOSMALL"},
        {MF_E_INVALIDSTREAMNUMBER, "MF_E_INVALIDSTREAMNUMBER"},
        {MF_E_INVALIDMEDIATYPE, "MF_E_INVALIDMEDIATYPE"},
        {MF_E_NOTACCEPTING, "MF_E_NOTACCEPTING"},
        {MF_E_NO_MORE_TYPES, "MF_E_NO_MORE_TYPES"},
        {MF_E_INVALIDINDEX, "MF_E_INVALIDINDEX"},
        {MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS, "MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS"},
        {MF_E_TRANSFORM_TYPE_NOT_SET, "MF_E_TRANSFORM_TYPE_NOT_SET"},
        {MF_E_TRANSFORM_NEED_MORE_INPUT, "MF_E_TRANSFORM_NEED_MORE_INPUT"},
    };
    for (const Known& known : kKnown) {
        if (known.hr == hr) {
            return known.name;
        }
    }
    // Null means no known name, and the caller must test for it before building a string.
    return nullptr;
}

}  // namespace

std::string HResultText(HRESULT hr)
{
    char hex[16];
    // The cast makes a negative failure code print as its bit pattern. The text takes 10
    // characters and a terminator, which fits the 16.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
    const char* name = Name(hr);
    return name != nullptr ? std::string(hex) + " (" + name + ")" : std::string(hex);
}

}  // namespace veyra::frameserver
