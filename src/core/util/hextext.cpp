// SPDX-License-Identifier: MIT
#include "util/hextext.h"

namespace kazoemi {
namespace {

// Turns hexadecimal text into a 32-bit number digit by digit, with -1 marking a character that is
// no digit.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::uint32_t> ParseHex32(std::string_view digits)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    int significant = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        // Leading zeros do not count towards the eight digits that 32 bits hold.
        if (significant > 0 || digit != 0) {
            // A ninth significant digit would shift the first one out: "100000000" is refused,
            // "00FFFFFFFF" accepted.
            if (++significant > 8) {
                return std::nullopt;
            }
        }
        // Earlier digits move up four bits: "1F" gives 1, then 16 + 15 = 31.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

}  // namespace kazoemi
