#include "engine/utf8decoder.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void Utf8Decoder::Feed(const unsigned char* p, const unsigned char* end, DecodedSink& sink)
{
    const Cp932Tables& tables = m_tables;
    unsigned char* out = sink.cursor();
    const unsigned char* const limit = sink.limit();
    auto take = [&](const DecodeStep& s) {
        out = s.kind == DecodeStep::Char ? PutCodePoint(sink, tables, out, s.value) : sink.Error(out, s.length);
    };

    if (out >= limit) {
        out = sink.Flush(out);
    }
    p = m_pending.Resume(p, end, Step, take);

    // Characters one at a time while at least four bytes are left, so that any sequence is there
    // whole; runs of ASCII go 16 bytes at a time and the three-byte sequences (all of Japanese)
    // the short way.
    while (end - p >= 4) {
        if (out >= limit) {
            out = sink.Flush(out);
        }
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            if (high == 0) {
                p += 16;
                out += 16;
                continue;
            }
            const auto ascii = static_cast<unsigned>(std::countr_zero(high));
            p += ascii;
            out += ascii;
        }
#endif
        const std::size_t left = static_cast<std::size_t>(end - p);
        const unsigned char* const stop = p + (left >= 19 ? 16 : left - 3);
        while (p < stop) {
            const unsigned b0 = p[0];
            if (b0 < 0x80) {
                *out++ = static_cast<unsigned char>(b0);
                ++p;
                continue;
            }
            const unsigned b1 = p[1];
            const unsigned b2 = p[2];
            if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                const std::uint32_t cp = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
                const unsigned code = tables.fromBmp[cp];
                out = code != kNoCp932 ? PutCp932(out, code) : sink.Outside(out, cp);
                p += 3;
                continue;
            }
            const DecodeStep s = Step(p, 4, false);
            take(s);
            p += s.length;
        }
    }

    // The last few bytes: a sequence cut by the end waits for the next piece.
    while (p < end) {
        const DecodeStep s = Step(p, static_cast<std::size_t>(end - p), false);
        if (s.kind == DecodeStep::More) {
            m_pending.assign(p, static_cast<std::size_t>(end - p));
            break;
        }
        take(s);
        p += s.length;
    }
    sink.setCursor(out);
}

void Utf8Decoder::End(DecodedSink& sink)
{
    unsigned char* out = sink.cursor();
    m_pending.Finish(Step, [&](const DecodeStep& s) {
        out = s.kind == DecodeStep::Char ? PutCodePoint(sink, m_tables, out, s.value) : sink.Error(out, s.length);
    });
    m_pending.clear();
    sink.setCursor(out);
}

}  // namespace kazoemi
