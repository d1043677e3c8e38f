#include "util/datetimetext.h"

#include <cstdio>

namespace kazoemi {

std::string DateTimeText(const std::tm& when)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d  %d:%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    return text;
}

}  // namespace kazoemi
