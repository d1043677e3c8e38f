// SPDX-License-Identifier: MIT
#include "engine/utf16decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/decodeloops.h"

namespace kazoemi {
namespace {

inline unsigned unitAt(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? static_cast<unsigned>(p[0]) << 8 | p[1] : static_cast<unsigned>(p[1]) << 8 | p[0];
}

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

constexpr std::size_t kBlockUnits = 16;

// True when none of the 16 units at p is a surrogate, the units the fast loop leaves to the
// slow steps.
inline bool noSurrogates(const unsigned char* p, bool bigEndian)
{
#if defined(__SSE2__)
    // Each 16-bit lane read in the machine's order (little-endian) holds a unit's high byte in its
    // upper half for UTF-16LE, in its lower half for UTF-16BE.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i bits = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x00F8 : 0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x00D8 : 0xD800));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, bits), surrogate),
                                      _mm_cmpeq_epi16(_mm_and_si128(b, bits), surrogate));
    return _mm_movemask_epi8(hits) == 0;
#else
    for (std::size_t k = 0; k < kBlockUnits; ++k) {
        if ((unitAt(p + 2 * k, bigEndian) & 0xF800) == 0xD800) {
            return false;
        }
    }
    return true;
#endif
}

using detail::kViaKeys;

}  // namespace

DecodeStep Utf16Decoder::Step(const unsigned char* p, std::size_t available, bool atEnd, bool bigEndian)
{
    if (available < 2) {
        return atEnd ? DecodeStep{DecodeStep::Error, 1, 0} : DecodeStep{DecodeStep::More, 0, 0};
    }
    const unsigned unit = unitAt(p, bigEndian);
    if (unit < 0xD800 || unit > 0xDFFF) {
        return {DecodeStep::Char, 2, unit};
    }
    if (unit >= 0xDC00) {
        return {DecodeStep::Error, 2, 0};  // a low surrogate on its own
    }
    if (available < 4) {
        return atEnd ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(available), 0}
                     : DecodeStep{DecodeStep::More, 0, 0};
    }
    const unsigned low = unitAt(p + 2, bigEndian);
    if (low < 0xDC00 || low > 0xDFFF) {
        return {DecodeStep::Error, 2, 0};
    }
    return {DecodeStep::Char, 4, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)};
}

void Utf16Decoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    const bool bigEndian = m_bigEndian;
    keys.Reserve(static_cast<std::size_t>(end - p));
    const auto step = [bigEndian](const unsigned char* q, std::size_t available, bool atEnd) {
        return Step(q, available, atEnd, bigEndian);
    };
    const auto takeStep = [&keys](const DecodeStep& s) { take(keys, s); };
    p = m_pending.Resume(p, end, step, takeStep);

    // A unit (or pair) at a time up to `stop`: while the text check looks, and for the blocks with
    // surrogates or marks.
    const auto slow = [&](const unsigned char* stop) {
        p = m_pending.Walk(p, stop, end, step, takeStep, [&keys] { return keys.notText(); });
    };
    while (p < end && !keys.fast() && !keys.notText()) {
        slow(p + 1);
    }
    if (keys.notText()) {
        return;
    }

    // Blocks of 16 units without surrogates: every unit is its own key; a half-width kana mark
    // goes to the KeyCounter, which pairs it with the kana before it.
    std::uint32_t* const cells = keys.cells();
    unsigned last = kViaKeys;  // the unit the fast loop counted last
    const bool vector = keys.vectorLoops();
    while (end - p >= static_cast<std::ptrdiff_t>(2 * kBlockUnits + 2)) {
        if (vector && end - p >= 128) {
            p = detail::CountUtf16BlocksAvx512(keys, p, end, last, bigEndian);
            if (end - p < static_cast<std::ptrdiff_t>(2 * kBlockUnits + 2)) {
                break;
            }
        }
        if (!noSurrogates(p, bigEndian)) {
            if (last != kViaKeys) {
                keys.SetPairingKana(last);
                last = kViaKeys;
            }
            // A pair that starts in the block may end beyond it: the slow steps go on to its end.
            slow(p + 2 * kBlockUnits);
            continue;
        }
        for (std::size_t k = 0; k < kBlockUnits; ++k) {
            const unsigned unit = unitAt(p + 2 * k, bigEndian);
            if ((unit & 0xFFFE) != 0xFF9E) {
                ++cells[unit];
                last = unit;
                continue;
            }
            if (last != kViaKeys) {
                keys.SetPairingKana(last);
            }
            keys.Char(unit);
            last = kViaKeys;
        }
        p += 2 * kBlockUnits;
    }
    if (last != kViaKeys) {
        keys.SetPairingKana(last);
    }
    slow(end);
}

void Utf16Decoder::End(KeyCounter& keys)
{
    const bool bigEndian = m_bigEndian;
    m_pending.Finish([bigEndian](const unsigned char* q, std::size_t available,
                                 bool atEnd) { return Step(q, available, atEnd, bigEndian); },
                     [&keys](const DecodeStep& s) { take(keys, s); });
    m_pending.clear();
}

}  // namespace kazoemi
