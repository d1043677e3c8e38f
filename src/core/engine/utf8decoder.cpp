// SPDX-License-Identifier: MIT
#include "engine/utf8decoder.h"

#include <cstring>

#include "engine/decodeloops.h"

namespace kazoemi {
namespace {

using detail::kViaKeys;

inline void take(KeyCounter& keys, const DecodeStep& s)
{
    if (s.kind == DecodeStep::Error) {
        keys.Error(s.length);
    } else if (s.value < 0x10000) {
        keys.Char(s.value);
    } else {
        keys.Outside(s.value);
    }
}

}  // namespace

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

void Utf8Decoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    keys.Reserve(static_cast<std::size_t>(end - p));
    const auto takeStep = [&keys](const DecodeStep& s) { take(keys, s); };
    p = m_pending.Resume(p, end, Step, takeStep);

    // While the text check looks, and for anything the fast loop leaves: a unit at a time.
    const auto slow = [&](const unsigned char* stop) {
        p = m_pending.Walk(p, stop, end, Step, takeStep, [&keys] { return keys.notText(); });
    };
    while (p < end && !keys.fast() && !keys.notText()) {
        slow(p + 1);
    }
    if (keys.notText()) {
        return;
    }

    // Characters one at a time while at least four bytes are left, so that any sequence is there
    // whole; runs of ASCII 16 bytes at a time, and the three-byte sequences (all of Japanese) the
    // short way. Marks, errors and characters above the BMP go through the KeyCounter.
    std::uint32_t* const cells = keys.cells();
    unsigned last = kViaKeys;  // the key the fast loop counted last
    const auto handOver = [&](const DecodeStep& s, unsigned key) {
        if (last != kViaKeys) {
            keys.SetPairingKana(last);
        }
        if (s.kind == DecodeStep::Char && s.value < 0x10000) {
            keys.Char(key);
        } else {
            take(keys, s);
        }
        last = kViaKeys;
    };
    const bool vector = keys.vectorLoops();
    while (end - p >= 4) {
        if (vector && end - p >= 66) {
            p = detail::CountUtf8BlocksAvx512(keys, p, end, last);
            if (end - p < 4) {
                break;
            }
        }
#if defined(__SSE2__)
        if (end - p >= 16) {
            if (const unsigned ascii = detail::CountAsciiRun16(keys, p, last); ascii > 0) {
                p += ascii;
                continue;
            }
        }
#endif
        const std::size_t left = static_cast<std::size_t>(end - p);
        const unsigned char* const stop = p + (left >= 19 ? 16 : left - 3);
        while (p < stop) {
            const unsigned b0 = p[0];
            if (b0 < 0x80) {
                ++cells[b0];
                last = b0;
                ++p;
                continue;
            }
            const unsigned b1 = p[1];
            const unsigned b2 = p[2];
            if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                const unsigned cp = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
                if (cp - 0xFF9E <= 1) {
                    handOver({DecodeStep::Char, 3, cp}, cp);  // a half-width kana mark
                } else {
                    ++cells[cp];
                    last = cp;
                }
                p += 3;
                continue;
            }
            const DecodeStep s = Step(p, 4, false);
            if (s.kind == DecodeStep::Char && s.value < 0x10000 && s.value - 0xFF9E > 1) {
                ++cells[s.value];
                last = s.value;
            } else {
                handOver(s, s.value);
            }
            p += s.length;
        }
    }
    if (last != kViaKeys) {
        keys.SetPairingKana(last);
    }
    // The last few bytes: a sequence cut by the end waits for the next piece.
    slow(end);
}

void Utf8Decoder::End(KeyCounter& keys)
{
    m_pending.Finish(Step, [&keys](const DecodeStep& s) { take(keys, s); });
    m_pending.clear();
}

}  // namespace kazoemi
