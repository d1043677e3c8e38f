// SPDX-License-Identifier: MIT
#include "util/datetimetext.h"

#include <cstdio>
#include <cstdlib>

namespace kazoemi {

// Formats a calendar time as text and supplies the time for headings, taken from the environment
// or the local clock.
std::string DateTimeText(const std::tm& when)
{
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 3 print as 1999/04.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d  %d:%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    return text;
}

std::tm HeadingTimeNow()
{
    std::time_t t = std::time(nullptr);
    std::tm result{};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        // Trailing characters or a negative number fall through to the local clock.
        if (*end == '\0' && value >= 0) {
            t = static_cast<std::time_t>(value);
            gmtime_r(&t, &result);
            return result;
        }
    }
    localtime_r(&t, &result);
    return result;
}

}  // namespace kazoemi
