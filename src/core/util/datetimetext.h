// SPDX-License-Identifier: MIT
#pragma once
#include <ctime>
#include <string>

namespace kazoemi {

// "1999/04/01  9:05": the date and time as the reports and the log file write them, in the
// Japanese form whatever the locale (24-hour clock, hour without a leading zero).
std::string DateTimeText(const std::tm& when);

// The date and time for a report heading: SOURCE_DATE_EPOCH (seconds, read as UTC) when it is set,
// for output that is the same on every run, else the local time now.
std::tm HeadingTimeNow();

}  // namespace kazoemi
