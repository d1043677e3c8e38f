// SPDX-License-Identifier: MIT
#include "util/systemerror.h"

#include <cstring>

#include "util/sjistext.h"

namespace kazoemi {

std::string SystemErrorText(int errnum)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errnum, buffer, sizeof buffer);
    return Utf8ToSjis(text);
}

}  // namespace kazoemi
