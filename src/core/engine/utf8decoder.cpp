// SPDX-License-Identifier: MIT
#include "engine/utf8decoder.h"

#include "engine/decodedriver.h"

namespace kazoemi {

DecodeStep Utf8Decoder::Step(const unsigned char* p, std::size_t available, bool atEnd)
{
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        return {DecodeStep::Char, 1, b0};
    }
    unsigned need;
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    std::uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        lower = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        upper = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        lower = b0 == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        upper = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return {DecodeStep::Error, 1, 0};
    }
    for (unsigned i = 1; i <= need; ++i) {
        if (i >= available) {
            // Cut off by the end of the file: the bytes there are one error.
            return atEnd ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(i), 0}
                         : DecodeStep{DecodeStep::More, 0, 0};
        }
        const unsigned b = p[i];
        if (b < lower || b > upper) {
            return {DecodeStep::Error, static_cast<std::uint8_t>(i), 0};
        }
        lower = 0x80;
        upper = 0xBF;
        cp = cp << 6 | (b & 0x3F);
    }
    return {DecodeStep::Char, static_cast<std::uint8_t>(need + 1), cp};
}

template <typename Walk>
const unsigned char* Utf8Decoder::fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                           unsigned& last, Walk)
{
    // The three-byte sequences (all of Japanese) and the two-byte ones the short way; marks,
    // errors and characters above the BMP through the steps.
    const auto lead = [](const unsigned char* q, unsigned& key) -> unsigned {
        const unsigned b0 = q[0];
        const unsigned b1 = q[1];
        if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && (b1 & 0xC0) == 0x80 && (q[2] & 0xC0) == 0x80) {
            key = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (q[2] & 0x3F);
            return key - 0xFF9E <= 1 ? 0 : 3;  // a half-width kana mark pairs through the steps
        }
        if (b0 >= 0xC2 && b0 <= 0xDF && (b1 & 0xC0) == 0x80) {
            key = (b0 & 0x1F) << 6 | (b1 & 0x3F);
            return 2;
        }
        return 0;
    };
    return detail::ByteFastLoop<4>(keys, p, end, last, keys.kernels().utf8, lead, Step);
}

void Utf8Decoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    detail::DriveFeed(*this, p, end, keys);
}

void Utf8Decoder::End(KeyCounter& keys)
{
    detail::DriveEnd(*this, keys);
}

}  // namespace kazoemi
