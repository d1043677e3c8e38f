// SPDX-License-Identifier: MIT
#pragma once
// The byte classes of Shift-JIS that the counter and its block loops decode by. Internal to the
// engine.
namespace kazoemi::detail {

constexpr bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool isTrailByte(unsigned b)
{
    return b >= 0x40 && b <= 0xFC;
}

// Pseudo code of the voiced pair that `mark` forms after the half-width kana `base`, or 0.
constexpr unsigned voicedCode(unsigned base, unsigned mark)
{
    if (base >= 0xCA && base <= 0xCE) {
        return mark == 0xDE ? base - 0xCA + 240 : base - 0xCA + 245;
    }
    if (mark == 0xDE) {
        if (base == 0xB3) {
            return 224;
        }
        if (base >= 0xB6 && base <= 0xC4) {
            return base - 0xB6 + 225;
        }
    }
    return 0;
}

}  // namespace kazoemi::detail
