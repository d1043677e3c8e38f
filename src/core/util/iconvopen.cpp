// SPDX-License-Identifier: MIT
#include "util/iconvopen.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace kazoemi {

// Opens a conversion, retrying only while descriptors are short; any other error returns the
// failed handle at once.
iconv_t OpenIconv(const char* to, const char* from)
{
    // With 10 ms before each, 500 retries wait about five seconds.
    constexpr int kTries = 500;
    iconv_t cd = iconv_open(to, from);
    for (int tries = 0; cd == reinterpret_cast<iconv_t>(-1) && (errno == EMFILE || errno == ENFILE) && tries < kTries;
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cd = iconv_open(to, from);
    }
    return cd;
}

}  // namespace kazoemi
