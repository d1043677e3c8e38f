// SPDX-License-Identifier: MIT
#include "engine/iso2022jpdecoder.h"

#include <cstring>

#include "engine/decodedriver.h"

namespace kazoemi {
namespace {

using detail::kViaKeys;

constexpr unsigned kEsc = 0x1B;
constexpr unsigned kShiftOut = 0x0E;
constexpr unsigned kShiftIn = 0x0F;

inline DecodeStep character(Cp932Target target, unsigned key, unsigned length)
{
    return target == kNoChar ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(length), 0}
                             : DecodeStep{DecodeStep::Char, static_cast<std::uint8_t>(length), key};
}

// The designation an escape sequence makes, or nothing (-1) for one not listed; 0 when more bytes
// are needed to tell.
struct Escape {
    int length;  // 0: more bytes needed; -1: not an escape sequence we know
    std::uint32_t mode;
};

Escape escapeAt(const unsigned char* p, std::size_t available)
{
    if (available < 3) {
        if (available == 2 && p[1] != '(' && p[1] != '$') {
            return {-1, 0};
        }
        return {0, 0};
    }
    if (p[1] == '(') {
        switch (p[2]) {
        case 'B':
            return {3, Iso2022JpDecoder::Ascii};
        case 'J':
            return {3, Iso2022JpDecoder::Roman};
        case 'I':
            return {3, Iso2022JpDecoder::Katakana};
        default:
            return {-1, 0};
        }
    }
    if (p[1] == '$') {
        if (p[2] == '@' || p[2] == 'B') {
            return {3, Iso2022JpDecoder::Jis0208};
        }
        if (p[2] == '(') {
            if (available < 4) {
                return {0, 0};
            }
            return p[3] == 'D' ? Escape{4, Iso2022JpDecoder::Jis0212} : Escape{-1, 0};
        }
    }
    return {-1, 0};
}

}  // namespace

int Iso2022JpDecoder::EscapeLength(const unsigned char* p, std::size_t available)
{
    if (available == 0 || p[0] != kEsc) {
        return -1;
    }
    return escapeAt(p, available).length;
}

DecodeStep Iso2022JpDecoder::Step(const Cp932Tables& tables, std::uint32_t state, const unsigned char* p,
                                  std::size_t available, bool atEnd)
{
    const unsigned b = p[0];
    if (b == kEsc) {
        const Escape e = escapeAt(p, available);
        if (e.length > 0) {
            // A new designation; a shift to kana stays.
            return {DecodeStep::Switch, static_cast<std::uint8_t>(e.length), (state & kShifted) | e.mode};
        }
        if (e.length == 0 && !atEnd) {
            return {DecodeStep::More, 0, 0};
        }
        return {DecodeStep::Error, 1, 0};  // the bytes after the ESC are read again as text
    }
    if (b == kShiftOut) {
        return {DecodeStep::Switch, 1, state | kShifted};
    }
    if (b == kShiftIn) {
        return {DecodeStep::Switch, 1, state & ~std::uint32_t{kShifted}};
    }
    if (b <= 0x20 || b == 0x7F) {
        return {DecodeStep::Char, 1, b};  // controls, space and DEL, the same in every mode
    }
    if (b >= 0x80) {
        return {DecodeStep::Error, 1, 0};
    }
    // 0x21..0x7E: by the mode.
    const std::uint32_t mode = (state & kShifted) != 0 ? std::uint32_t{Katakana} : state;
    switch (mode) {
    case Ascii:
        return {DecodeStep::Char, 1, b};
    case Roman:
        // The yen sign and the overline: keys of their own, next to the kana.
        return {DecodeStep::Char, 1, b == 0x5C || b == 0x7E ? 0x8E00 | b : b};
    case Katakana:
        return b <= 0x5F ? DecodeStep{DecodeStep::Char, 1, 0x8E00 | (b + 0x80)} : DecodeStep{DecodeStep::Error, 1, 0};
    default: {
        if (available < 2) {
            return atEnd ? DecodeStep{DecodeStep::Error, 1, 0} : DecodeStep{DecodeStep::More, 0, 0};
        }
        const unsigned b1 = p[1];
        if (b1 < 0x21 || b1 == 0x7F) {
            return {DecodeStep::Error, 1, 0};  // a control code is read again
        }
        if (b1 >= 0x80) {
            return {DecodeStep::Error, 2, 0};
        }
        const std::size_t at = (b - 0x21) * 94 + b1 - 0x21;
        return mode == Jis0208 ? character(tables.jis0208[at], (b | 0x80) << 8 | (b1 | 0x80), 2)
                               : character(tables.jis0212[at], b << 8 | b1, 2);
    }
    }
}

template <typename Walk>
const unsigned char* Iso2022JpDecoder::fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                                unsigned& last, Walk)
{
    const Cp932Tables& tables = *m_tables;
    // Runs of plain ASCII (16 bytes at a time where they are long), of JIS X 0208 pairs and of
    // half-width kana the short way; escapes, shifts, marks and errors a step at a time.
    std::uint32_t* const cells = keys.cells();
    const auto* const jis0208 = tables.jis0208.data();
    const detail::ModeKernel kernel = keys.kernels().iso2022Jp;
    while (end - p >= 4) {
        if (kernel != nullptr && end - p >= 66 && (m_state == Ascii || m_state == Katakana || m_state == Jis0208)) {
            p = kernel(keys, p, end, last, m_state);
            if (end - p < 4) {
                break;
            }
        }
        const std::uint32_t state = m_state;
        if ((state & kShifted) != 0 || state == Katakana) {
            while (p < end && static_cast<unsigned>(*p) - 0x21u <= 0x5Fu - 0x21u) {
                const unsigned key = 0x8E00u | (*p + 0x80u);
                if (*p >= 0x5E) {
                    // A mark: the KeyCounter pairs it with the kana before it.
                    if (last != kViaKeys) {
                        keys.SetPairingKana(last);
                    }
                    keys.Char(key);
                    last = kViaKeys;
                } else {
                    ++cells[key];
                    last = key;
                }
                ++p;
            }
        } else if (state == Ascii) {
#if defined(__SSE2__)
            // No escape, no shift, no byte above 0x7F.
            while (end - p >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i special = Iso2022JpControlBytes(v);
                if (_mm_movemask_epi8(_mm_or_si128(special, v)) != 0) {
                    break;
                }
                for (unsigned k = 0; k < 16; ++k) {
                    ++keys.ascii(k & 7)[p[k]];
                }
                p += 16;
                last = p[-1];
            }
#endif
            while (p < end && *p < 0x80 && *p != kEsc && (*p & 0xFE) != kShiftOut) {
                ++cells[*p];
                last = *p;
                ++p;
            }
        } else if (state == Jis0208) {
            while (end - p >= 2) {
                const unsigned row = p[0] - 0x21u;
                const unsigned cell = p[1] - 0x21u;
                if (row >= 94 || cell >= 94 || jis0208[row * 94 + cell] == kNoChar) {
                    break;
                }
                const unsigned key = (p[0] | 0x80u) << 8 | (p[1] | 0x80u);
                ++cells[key];
                last = key;
                p += 2;
            }
        }
        // The escape sequences that switch between those runs, taken here.
        if (end - p >= 3 && p[0] == kEsc) {
            const unsigned designation = static_cast<unsigned>(p[1]) << 8 | p[2];
            std::uint32_t mode = 0xFF;
            switch (designation) {
            case '(' << 8 | 'B':
                mode = Ascii;
                break;
            case '(' << 8 | 'I':
                mode = Katakana;
                break;
            case '$' << 8 | 'B':
            case '$' << 8 | '@':
                mode = Jis0208;
                break;
            default:
                break;
            }
            if (mode != 0xFF) {
                m_state = (m_state & kShifted) | mode;
                p += 3;
                continue;  // escapes are no characters: the kana before still pairs across them
            }
        }
        if (last != kViaKeys) {
            keys.SetPairingKana(last);
            last = kViaKeys;
        }
        // Anything else a step at a time, while a whole escape sequence is sure to be there.
        const std::size_t rest = static_cast<std::size_t>(end - p);
        const unsigned char* const stepStop = p + (rest >= 19 ? 16 : rest >= 4 ? rest - 3 : 0);
        while (p < stepStop) {
            const DecodeStep s = Step(tables, m_state, p, static_cast<std::size_t>(end - p), false);
            detail::TakeStep(*this, keys, s);
            p += s.length;
            if (s.kind == DecodeStep::Switch || s.kind == DecodeStep::Char) {
                break;  // back to the fast loop of the mode
            }
        }
    }
    return p;
}

void Iso2022JpDecoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    detail::DriveFeed(*this, p, end, keys);
}

void ModeScan::Feed(const unsigned char* p, std::size_t n)
{
    const unsigned char* end = p + n;
    // An escape sequence cut at the end of the last piece: completed with the bytes it needs.
    while (m_heldSize > 0 && p < end) {
        m_held[m_heldSize++] = *p++;
        const Escape e = escapeAt(m_held, m_heldSize);
        if (e.length > 0) {
            m_designated = true;
            m_mode = e.mode;
            m_heldSize = 0;
        } else if (e.length < 0) {
            // Not one: the bytes after the ESC are looked at again.
            const std::size_t rest = m_heldSize - 1;
            unsigned char again[4];
            std::memcpy(again, m_held + 1, rest);
            m_heldSize = 0;
            Feed(again, rest);
        }
    }
    while (p < end) {
        // ESC, SO and SI are rare: look for them 16 bytes at a time.
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i special = Iso2022JpControlBytes(v);
            if (_mm_movemask_epi8(special) != 0) {
                break;
            }
            p += 16;
        }
#endif
        while (p < end && *p != kEsc && (*p & 0xFE) != kShiftOut) {
            ++p;
        }
        if (p == end) {
            return;
        }
        if (*p == kShiftOut || *p == kShiftIn) {
            m_shiftSeen = true;
            m_shift = *p == kShiftOut ? std::uint32_t{Iso2022JpDecoder::kShifted} : 0;
            ++p;
            continue;
        }
        const Escape e = escapeAt(p, static_cast<std::size_t>(end - p));
        if (e.length > 0) {
            m_designated = true;
            m_mode = e.mode;
            p += e.length;
        } else if (e.length == 0) {
            m_heldSize = static_cast<std::size_t>(end - p);
            std::memcpy(m_held, p, m_heldSize);
            return;
        } else {
            ++p;
        }
    }
}

void Iso2022JpDecoder::End(KeyCounter& keys)
{
    detail::DriveEnd(*this, keys);
}

}  // namespace kazoemi
