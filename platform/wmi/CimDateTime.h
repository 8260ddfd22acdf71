#pragma once
// WMI's date-time text: "yyyymmddHHMMSS.mmmmmmsUUU", local time followed by
// its offset from UTC in minutes.

#include <ctime>
#include <string>

namespace veyra::platform::wmi {

// A moment in this machine's local time.
std::string CimDateTimeFromTime(std::time_t time);
// A calendar date (a firmware's release date), at midnight UTC; empty text for
// a month or day out of range.
std::string CimDateFromCalendar(int year, int month, int day);

}  // namespace veyra::platform::wmi
