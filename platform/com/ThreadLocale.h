#pragma once
// The calling thread's locale, which locale-dependent calls of the thread use.

#include "platform/com/WinTypes.h"

// The locale of this machine: U.S. English, for the user and the system alike.
constexpr LCID LOCALE_EN_US = 0x0409;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

extern "C" {
// LOCALE_EN_US until the thread sets another.
LCID GetThreadLocale();
// LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT stand for the machine's own
// locale and are stored as it. A locale of language 0 or with bits above the
// sort id is refused: FALSE with ERROR_INVALID_PARAMETER.
BOOL SetThreadLocale(LCID Locale);
}
