#include "engine/eucjpdecoder.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline DecodeStep character(Cp932Target target, unsigned length)
{
    return target == kNoChar ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(length), 0}
                             : DecodeStep{DecodeStep::Char, static_cast<std::uint8_t>(length), target};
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
        // Half-width katakana: the second byte is its CP932 code.
        return inRange(b1, 0xA1, 0xDF) ? DecodeStep{DecodeStep::Char, 2, b1} : brokenBy(b1, 1);
    }
    if (!inRange(b1, 0xA1, 0xFE)) {
        return brokenBy(b1, 1);
    }
    if (b0 != 0x8F) {
        return character(tables.jis0208[(b0 - 0xA1) * 94 + b1 - 0xA1], 2);
    }
    if (available < 3) {
        return cutOff(available, atEnd);
    }
    const unsigned b2 = p[2];
    if (!inRange(b2, 0xA1, 0xFE)) {
        return brokenBy(b2, 2);
    }
    return character(tables.jis0212[(b1 - 0xA1) * 94 + b2 - 0xA1], 3);
}

void EucJpDecoder::Feed(const unsigned char* p, const unsigned char* end, DecodedSink& sink)
{
    const Cp932Tables& tables = m_tables;
    unsigned char* out = sink.cursor();
    const unsigned char* const limit = sink.limit();
    auto take = [&](const DecodeStep& s) {
        out = s.kind == DecodeStep::Char ? PutTarget(sink, out, s.value) : sink.Error(out, s.length);
    };
    auto step = [&tables](const unsigned char* q, std::size_t available, bool atEnd) {
        return Step(tables, q, available, atEnd);
    };

    if (out >= limit) {
        out = sink.Flush(out);
    }
    p = m_pending.Resume(p, end, step, take);

    while (end - p >= 3) {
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
        const unsigned char* const stop = p + (left >= 18 ? 16 : left - 2);
        while (p < stop) {
            const unsigned b0 = p[0];
            if (b0 < 0x80) {
                *out++ = static_cast<unsigned char>(b0);
                ++p;
                continue;
            }
            const unsigned b1 = p[1];
            if (inRange(b0, 0xA1, 0xFE) && inRange(b1, 0xA1, 0xFE)) {
                const Cp932Target target = tables.jis0208[(b0 - 0xA1) * 94 + b1 - 0xA1];
                if (target != kNoChar) {
                    out = PutCp932(out, target);  // JIS X 0208 positions are all in CP932
                    p += 2;
                    continue;
                }
            }
            const DecodeStep s = Step(tables, p, 3, false);
            take(s);
            p += s.length;
        }
    }

    while (p < end) {
        const DecodeStep s = Step(tables, p, static_cast<std::size_t>(end - p), false);
        if (s.kind == DecodeStep::More) {
            m_pending.assign(p, static_cast<std::size_t>(end - p));
            break;
        }
        take(s);
        p += s.length;
    }
    sink.setCursor(out);
}

void EucJpDecoder::End(DecodedSink& sink)
{
    const Cp932Tables& tables = m_tables;
    unsigned char* out = sink.cursor();
    m_pending.Finish([&tables](const unsigned char* q, std::size_t available,
                               bool atEnd) { return Step(tables, q, available, atEnd); },
                     [&](const DecodeStep& s) {
                         out = s.kind == DecodeStep::Char ? PutTarget(sink, out, s.value) : sink.Error(out, s.length);
                     });
    m_pending.clear();
    sink.setCursor(out);
}

}  // namespace kazoemi
