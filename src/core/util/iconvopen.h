// SPDX-License-Identifier: MIT
#pragma once
// Opening an iconv conversion in a process that may be short of descriptors for a moment.
#include <iconv.h>

namespace kazoemi {

// iconv_open(to, from), which may need a descriptor to load the conversion's module. While the
// process has none left (EMFILE, ENFILE: other threads hold them for the files they read), it
// waits for one, a few seconds at most. (iconv_t)-1 when the conversion cannot be opened.
iconv_t OpenIconv(const char* to, const char* from);

}  // namespace kazoemi
