// SPDX-License-Identifier: MIT
#include "engine/eucjpdecoder.h"

#include "engine/decodeloops.h"

namespace kazoemi {
namespace {

constexpr bool inRange(unsigned b, unsigned first, unsigned last)
{
    return b - first <= last - first;
}

// The error of a sequence of `taken` bytes broken by the byte b after them: an ASCII byte starts
// afresh, any other goes with the error.
inline DecodeStep brokenBy(unsigned b, unsigned taken)
{
    return {DecodeStep::Error, static_cast<std::uint8_t>(b < 0x80 ? taken : taken + 1), 0};
}

inline DecodeStep cutOff(std::size_t available, bool atEnd)
{
    return atEnd ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(available), 0}
                 : DecodeStep{DecodeStep::More, 0, 0};
}

inline DecodeStep character(Cp932Target target, unsigned key, unsigned length)
{
    return target == kNoChar ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(length), 0}
                             : DecodeStep{DecodeStep::Char, static_cast<std::uint8_t>(length), key};
}

using detail::kViaKeys;

inline void take(KeyCounter& keys, const DecodeStep& s)
{
    if (s.kind == DecodeStep::Char) {
        keys.Char(s.value);
    } else {
        keys.Error(s.length);
    }
}

}  // namespace

DecodeStep EucJpDecoder::Step(const Cp932Tables& tables, const unsigned char* p, std::size_t available, bool atEnd)
{
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        return {DecodeStep::Char, 1, b0};
    }
    if (b0 != 0x8E && b0 != 0x8F && !inRange(b0, 0xA1, 0xFE)) {
        return {DecodeStep::Error, 1, 0};
    }
    if (available < 2) {
        return cutOff(available, atEnd);
    }
    const unsigned b1 = p[1];
    if (b0 == 0x8E) {
        return inRange(b1, 0xA1, 0xDF) ? DecodeStep{DecodeStep::Char, 2, 0x8E00 | b1} : brokenBy(b1, 1);
    }
    if (!inRange(b1, 0xA1, 0xFE)) {
        return brokenBy(b1, 1);
    }
    if (b0 != 0x8F) {
        return character(tables.jis0208[(b0 - 0xA1) * 94 + b1 - 0xA1], b0 << 8 | b1, 2);
    }
    if (available < 3) {
        return cutOff(available, atEnd);
    }
    const unsigned b2 = p[2];
    if (!inRange(b2, 0xA1, 0xFE)) {
        return brokenBy(b2, 2);
    }
    return character(tables.jis0212[(b1 - 0xA1) * 94 + b2 - 0xA1], (b1 & 0x7F) << 8 | (b2 & 0x7F), 3);
}

void EucJpDecoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    const Cp932Tables& tables = Cp932Tables::Get();
    keys.Reserve(static_cast<std::size_t>(end - p));
    const auto step = [&tables](const unsigned char* q, std::size_t available, bool atEnd) {
        return Step(tables, q, available, atEnd);
    };
    const auto takeStep = [&keys](const DecodeStep& s) { take(keys, s); };
    p = m_pending.Resume(p, end, step, takeStep);

    const auto slow = [&](const unsigned char* stop) {
        p = m_pending.Walk(p, stop, end, step, takeStep, [&keys] { return keys.notText(); });
    };
    while (p < end && !keys.fast() && !keys.notText()) {
        slow(p + 1);
    }
    if (keys.notText()) {
        return;
    }

    // ASCII runs 16 bytes at a time, two-byte characters and half-width kana the short way; marks
    // (which pair with the kana before them), the third plane and errors a step at a time.
    std::uint32_t* const cells = keys.cells();
    unsigned last = kViaKeys;  // the key the fast loop counted last
    const auto handOver = [&](const DecodeStep& s) {
        if (last != kViaKeys) {
            keys.SetPairingKana(last);
        }
        take(keys, s);
        last = kViaKeys;
    };
    const bool vector = keys.vectorLoops();
    while (end - p >= 3) {
        if (vector && end - p >= 66) {
            p = detail::CountEucJpBlocksAvx512(keys, p, end, last);
            if (end - p < 3) {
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
        const unsigned char* const stop = p + (left >= 18 ? 16 : left - 2);
        while (p < stop) {
            const unsigned b0 = p[0];
            if (b0 < 0x80) {
                ++cells[b0];
                last = b0;
                ++p;
                continue;
            }
            const unsigned b1 = p[1];
            if (inRange(b0, 0xA1, 0xFE) && inRange(b1, 0xA1, 0xFE) &&
                tables.jis0208[(b0 - 0xA1) * 94 + b1 - 0xA1] != kNoChar) {
                ++cells[b0 << 8 | b1];
                last = b0 << 8 | b1;
                p += 2;
                continue;
            }
            if (b0 == 0x8E && inRange(b1, 0xA1, 0xDD)) {
                ++cells[0x8E00 | b1];  // a half-width kana, no mark
                last = 0x8E00 | b1;
                p += 2;
                continue;
            }
            const DecodeStep s = Step(tables, p, 3, false);
            handOver(s);
            p += s.length;
        }
    }
    if (last != kViaKeys) {
        keys.SetPairingKana(last);
    }
    slow(end);
}

void EucJpDecoder::End(KeyCounter& keys)
{
    const Cp932Tables& tables = Cp932Tables::Get();
    m_pending.Finish([&tables](const unsigned char* q, std::size_t available,
                               bool atEnd) { return Step(tables, q, available, atEnd); },
                     [&keys](const DecodeStep& s) { take(keys, s); });
    m_pending.clear();
}

}  // namespace kazoemi
