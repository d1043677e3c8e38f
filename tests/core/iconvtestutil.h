// SPDX-License-Identifier: MIT
#pragma once
// glibc iconv for the tests that hold the decoders against the system's own converters.
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kazoemi::testing {

// `in` converted from `from` to `to`, or nothing when iconv refuses any of it.
inline std::optional<std::string> iconvConvert(const char* to, const char* from, std::string_view in)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("no iconv from ") + from + " to " + to);
    }
    std::string out;
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    bool ok = true;
    char buffer[4096];
    for (;;) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        // Once the input is in, the converter is flushed: a stateful one (JIS X 0213's encoders
        // hold a character that a combining mark may join) writes what it holds only then.
        const bool flushing = srcLeft == 0;
        const std::size_t rc = !flushing ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                                         : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno == E2BIG) {
            continue;
        }
        if (rc == static_cast<std::size_t>(-1)) {
            ok = false;
            break;
        }
        if (flushing && dst == buffer) {
            break;
        }
    }
    iconv_close(cd);
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

}  // namespace kazoemi::testing
