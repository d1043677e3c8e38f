#include "engine/utf16decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kazoemi {
namespace {

inline unsigned unitAt(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? static_cast<unsigned>(p[0]) << 8 | p[1] : static_cast<unsigned>(p[1]) << 8 | p[0];
}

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

void Utf16Decoder::Feed(const unsigned char* p, const unsigned char* end, DecodedSink& sink)
{
    const Cp932Tables& tables = m_tables;
    const bool bigEndian = m_bigEndian;
    unsigned char* out = sink.cursor();
    const unsigned char* const limit = sink.limit();
    auto take = [&](const DecodeStep& s) {
        out = s.kind == DecodeStep::Char ? PutCodePoint(sink, tables, out, s.value) : sink.Error(out, s.length);
    };
    auto step = [bigEndian](const unsigned char* q, std::size_t available, bool atEnd) {
        return Step(q, available, atEnd, bigEndian);
    };

    if (out >= limit) {
        out = sink.Flush(out);
    }
    p = m_pending.Resume(p, end, step, take);

    while (end - p >= 4) {
        if (out >= limit) {
            out = sink.Flush(out);
        }
#if defined(__SSE2__)
        // Runs of ASCII, eight units at a time: their low bytes are the text.
        while (end - p >= 16 && out < limit) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (bigEndian) {
                v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                                  _mm_setzero_si128())) != 0xFFFF) {
                break;
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
            p += 16;
            out += 8;
        }
#endif
        const std::size_t left = static_cast<std::size_t>(end - p);
        const unsigned char* const stop = p + (left >= 36 ? 32 : left - 3);
        while (p < stop) {
            const unsigned unit = unitAt(p, bigEndian);
            if (unit < 0xD800 || unit > 0xDFFF) {
                const unsigned code = tables.fromBmp[unit];
                out = code != kNoCp932 ? PutCp932(out, code) : sink.Outside(out, unit);
                p += 2;
                continue;
            }
            const DecodeStep s = Step(p, 4, false, bigEndian);
            take(s);
            p += s.length;
        }
    }

    while (p < end) {
        const DecodeStep s = Step(p, static_cast<std::size_t>(end - p), false, bigEndian);
        if (s.kind == DecodeStep::More) {
            m_pending.assign(p, static_cast<std::size_t>(end - p));
            break;
        }
        take(s);
        p += s.length;
    }
    sink.setCursor(out);
}

void Utf16Decoder::End(DecodedSink& sink)
{
    unsigned char* out = sink.cursor();
    const bool bigEndian = m_bigEndian;
    m_pending.Finish([bigEndian](const unsigned char* q, std::size_t available,
                                 bool atEnd) { return Step(q, available, atEnd, bigEndian); },
                     [&](const DecodeStep& s) {
                         out = s.kind == DecodeStep::Char ? PutCodePoint(sink, m_tables, out, s.value)
                                                          : sink.Error(out, s.length);
                     });
    m_pending.clear();
    sink.setCursor(out);
}

}  // namespace kazoemi
