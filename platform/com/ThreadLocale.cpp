/*
 * Keeps one locale per thread, checked when set so that the getter can return it as it is.
 */
#include "platform/com/ThreadLocale.h"

#include "platform/com/HResult.h"
#include "platform/com/LastError.h"

namespace {

thread_local LCID t_threadLocale = LOCALE_EN_US;

constexpr LCID kLanguageMask = 0x0000FFFF;
constexpr LCID kReservedMask = 0xFFF00000;

}  // namespace

extern "C" LCID GetThreadLocale()
{
    return t_threadLocale;
}

extern "C" BOOL SetThreadLocale(LCID Locale)
{
    if (Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT) {
        t_threadLocale = LOCALE_EN_US;
        return TRUE;
    }
    // Bits 16 to 19 may be set: 0x00010407 passes, 0x00100407 is refused and the former locale
    // stays.
    if ((Locale & kLanguageMask) == 0 || (Locale & kReservedMask) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = Locale;
    return TRUE;
}
