// SPDX-License-Identifier: MIT
#include "engine/utf16decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/decodedriver.h"

namespace kazoemi {
namespace {

inline unsigned unitAt(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? static_cast<unsigned>(p[0]) << 8 | p[1] : static_cast<unsigned>(p[1]) << 8 | p[0];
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

template <typename Walk>
const unsigned char* Utf16Decoder::fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                            unsigned& last, Walk walk)
{
    // Blocks of 16 units without surrogates: every unit is its own key; a half-width kana mark
    // goes to the KeyCounter, which pairs it with the kana before it. Blocks with surrogates go
    // through the steps.
    const bool bigEndian = m_bigEndian;
    std::uint32_t* const cells = keys.cells();
    const detail::Utf16Kernel kernel = keys.kernels().utf16;
    while (end - p >= static_cast<std::ptrdiff_t>(2 * kBlockUnits + 2)) {
        if (kernel != nullptr && end - p >= 128) {
            p = kernel(keys, p, end, last, bigEndian);
            if (end - p < static_cast<std::ptrdiff_t>(2 * kBlockUnits + 2)) {
                break;
            }
        }
        if (!noSurrogates(p, bigEndian)) {
            if (last != kViaKeys) {
                keys.SetPairingKana(last);
                last = kViaKeys;
            }
            // A pair that starts in the block may end beyond it: the steps go on to its end.
            p = walk(p, p + 2 * kBlockUnits);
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
    return p;
}

void Utf16Decoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    detail::DriveFeed(*this, p, end, keys);
}

void Utf16Decoder::End(KeyCounter& keys)
{
    detail::DriveEnd(*this, keys);
}

}  // namespace kazoemi
