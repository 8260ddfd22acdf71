/*
 * Formats WMI date-time text from a moment in local time or from a plain calendar date; both
 * functions return an empty string on failure.
 */
#include "platform/wmi/CimDateTime.h"

#include <cstdio>
#include <cstdlib>

namespace veyra::platform::wmi {

std::string CimDateTimeFromTime(std::time_t time)
{
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        return {};
    }
    // From seconds to minutes: -18000 gives -300.
    const long offsetMinutes = local.tm_gmtoff / 60;
    char text[96];
    // The sign is printed apart from the digits, so -60 minutes becomes "-060".
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.000000%c%03ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', std::labs(offsetMinutes));
    return text;
}

std::string CimDateFromCalendar(int year, int month, int day)
{
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        return {};
    }
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d000000.000000+000", year, month, day);
    return text;
}

}  // namespace veyra::platform::wmi
