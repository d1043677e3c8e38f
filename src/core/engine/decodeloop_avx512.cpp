// The decoders' vector loops for x86-64 processors with AVX-512 (F, BW, VBMI2). Every function
// that uses it says so with its own target attribute; the file is compiled for any processor.
#include "engine/decodeloops.h"

#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>

#include "engine/blockloop.h"
#include "engine/unicodecp932.h"

#if KAZOEMI_BLOCK_DISPATCH
#include <immintrin.h>
#endif

namespace kazoemi::detail {

bool DecodeLoopsAvailable(BlockLoopChoice loop)
{
    const BlockLoopChoice chosen = loop == BlockLoopChoice::Fastest ? FastestBlockLoop() : loop;
    return chosen == BlockLoopChoice::Avx512 && BlockLoopAvailable(BlockLoopChoice::Avx512);
}

#if KAZOEMI_BLOCK_DISPATCH

#define KAZOEMI_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt,bmi,bmi2")))

namespace {

// 32 bytes from `p`, one per 16-bit lane.
KAZOEMI_TARGET_AVX512 inline __m512i widen(const unsigned char* p)
{
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// A block of nothing but ASCII: each byte in the copy chosen by its position, so that repeats
// close together do not wait on each other's increments.
inline void countAsciiKeys(KeyCounter& keys, const unsigned char* p)
{
    std::uint32_t* copies[KeyCounter::kAsciiCopies];
    for (unsigned c = 0; c < KeyCounter::kAsciiCopies; ++c) {
        copies[c] = keys.ascii(c);
    }
    for (unsigned i = 0; i < 64; i += 8) {
        for (unsigned c = 0; c < 8; ++c) {
            ++copies[c][p[i + c]];
        }
    }
}

// The keys of the blocks, counted one block behind: read right after the vector stores that wrote
// them, they would wait for those stores to complete. A half-width kana mark (`mark`, its key with
// the low bit cleared) goes to the KeyCounter with the key before it, which it may pair with; an
// EUC-JP key that names no character (`valid` given) is an error of its two bytes there.
class KeyBatch {
public:
    KeyBatch(KeyCounter& keys, unsigned mark, unsigned last, const std::bitset<0x10000>* valid)
        : m_keys(keys), m_cells(keys.cells()), m_mark(mark), m_last(last), m_valid(valid)
    {
    }

    // Where the next block's keys go.
    std::uint16_t* out() { return m_batch[m_filling]; }
    // The next block's keys are in (`marks` when a mark is among them); the block before them is
    // counted.
    void endBlock(unsigned n, bool marks)
    {
        countWaiting();
        m_waiting = n;
        m_waitingMarks = marks;
        m_filling ^= 1;
    }
    // Counts what waits; returns the key counted last.
    unsigned finish()
    {
        countWaiting();
        return m_last;
    }
    // For a block counted some other way: what waits is counted first.
    void setLast(unsigned last)
    {
        countWaiting();
        m_last = last;
    }

private:
    void countWaiting()
    {
        const std::uint16_t* const batch = m_batch[m_filling ^ 1];
        const unsigned n = m_waiting;
        m_waiting = 0;
        if (n == 0) {
            return;
        }
        // No branch per key: what nearly every block takes. A key that names no character is
        // seen afterwards; the block's counts are then taken back and it is counted carefully.
        std::uint64_t anyInvalid = 0;
        for (unsigned j = 0; j < n; ++j) {
            const unsigned key = batch[j];
            ++m_cells[key];
            if (m_valid != nullptr) {
                anyInvalid |= (*m_valid)[key] ? 0u : 1u;
            }
        }
        if (anyInvalid == 0) {
            if (m_waitingMarks) {
                // Each mark, counted on its own above, is taken back and given to the KeyCounter
                // with the key before it, which it may pair with. Pairing only moves counts
                // between cells, so it may come after the keys that follow it are counted.
                unsigned before = m_last;
                for (unsigned j = 0; j < n; ++j) {
                    const unsigned key = batch[j];
                    if ((key & ~1u) == m_mark) {
                        --m_cells[key];
                        if (before != kViaKeys) {
                            m_keys.SetPairingKana(before);
                        }
                        m_keys.Char(key);
                    }
                    before = key;
                }
            }
            m_last = batch[n - 1];
            return;
        }
        for (unsigned j = 0; j < n; ++j) {
            --m_cells[batch[j]];
        }
        unsigned last = m_last;
        for (unsigned j = 0; j < n; ++j) {
            const unsigned key = batch[j];
            const bool mark = (key & ~1u) == m_mark;
            const bool invalid = m_valid != nullptr && !(*m_valid)[key];
            if (mark || invalid) {
                if (last != kViaKeys) {
                    m_keys.SetPairingKana(last);
                }
                if (invalid) {
                    m_keys.Error(2);
                } else {
                    m_keys.Char(key);
                }
                last = kViaKeys;
                continue;
            }
            ++m_cells[key];
            last = key;
        }
        m_last = last;
    }

    KeyCounter& m_keys;
    std::uint32_t* m_cells;
    unsigned m_mark;
    unsigned m_last;
    const std::bitset<0x10000>* m_valid;
    alignas(64) std::uint16_t m_batch[2][64];
    unsigned m_filling = 0;
    unsigned m_waiting = 0;
    bool m_waitingMarks = false;
};

}  // namespace

// UTF-8 of one, two and three bytes (all of Japanese): the code point of each character is made
// at its lead byte's position from the bytes there and after it, and the leads' positions pick
// them out. A block with a four-byte sequence or anything ill-formed is left to the plain steps.
KAZOEMI_TARGET_AVX512 const unsigned char* CountUtf8BlocksAvx512(KeyCounter& keys, const unsigned char* p,
                                                                  const unsigned char* end, unsigned& last)
{
    KeyBatch batch(keys, 0xFF9E, last, nullptr);
    const __m512i contLimit = _mm512_set1_epi8(static_cast<char>(0xC0));
    while (end - p >= 66) {
        const __m512i v = _mm512_loadu_si512(p);
        const std::uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0) {
            batch.setLast(p[63]);
            countAsciiKeys(keys, p);
            p += 64;
            continue;
        }
        // Signed, the continuation bytes 0x80..0xBF are the ones below 0xC0.
        const std::uint64_t cont = _mm512_cmplt_epi8_mask(v, contLimit);
        const std::uint64_t lead2 = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xC2))),
                                                           _mm512_set1_epi8(0xDF - 0xC2));
        const std::uint64_t lead3 = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(static_cast<char>(0xF0))),
                                                           _mm512_set1_epi8(static_cast<char>(0xE0)));
        const std::uint64_t leads = lead2 | lead3;
        // 0xC0, 0xC1 and 0xF0..0xFF; and continuation bytes exactly where the leads want them.
        if ((high & ~cont & ~leads) != 0 || (leads << 1 | lead3 << 2) != cont) {
            break;
        }
        // After 0xE0 no overlong form (0x80..0x9F), after 0xED no surrogate (0xA0..0xBF).
        const std::uint64_t belowA0 = _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xA0)));
        const std::uint64_t e0 = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
        const std::uint64_t ed = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xED)));
        if (((e0 << 1) & belowA0) != 0 || ((ed << 1) & cont & ~belowA0) != 0) {
            break;
        }
        // The last character may end one or two bytes after the block: those bytes must fit.
        unsigned extra = 0;
        bool fits = true;
        if ((lead3 >> 63) != 0) {
            extra = 2;
            const unsigned lower = p[63] == 0xE0 ? 0xA0 : 0x80;
            const unsigned upper = p[63] == 0xED ? 0x9F : 0xBF;
            fits = p[64] >= lower && p[64] <= upper && (p[65] & 0xC0) == 0x80;
        } else if ((lead2 >> 63) != 0 || ((lead3 >> 62) & 1) != 0) {
            extra = 1;
            fits = (p[64] & 0xC0) == 0x80;
        }
        if (!fits) {
            break;
        }
        // Code points at every position, as if each byte were a lead; the leads pick them out.
        const std::uint64_t starts = ~cont;
        const __m512i x3f = _mm512_set1_epi16(0x3F);
        const __m512i markBits = _mm512_set1_epi16(static_cast<short>(0xFFFE));
        const __m512i markKey = _mm512_set1_epi16(static_cast<short>(0xFF9E));
        bool marks = false;
        unsigned n = 0;
        for (unsigned half = 0; half < 2; ++half) {
            const unsigned char* const q = p + 32 * half;
            const __m512i b0 = widen(q);
            const __m512i b1 = _mm512_and_si512(widen(q + 1), x3f);
            const __m512i b2 = _mm512_and_si512(widen(q + 2), x3f);
            const auto l2 = static_cast<__mmask32>(lead2 >> (32 * half));
            const auto l3 = static_cast<__mmask32>(lead3 >> (32 * half));
            const __m512i cp2 = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), b1);
            const __m512i cp3 = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(b1, 6)), b2);
            __m512i key = _mm512_mask_blend_epi16(l2, b0, cp2);
            key = _mm512_mask_blend_epi16(l3, key, cp3);
            const auto take = static_cast<__mmask32>(starts >> (32 * half));
            marks |= _mm512_mask_cmpeq_epi16_mask(take, _mm512_and_si512(key, markBits), markKey) != 0;
            _mm512_storeu_si512(batch.out() + n, _mm512_maskz_compress_epi16(take, key));
            n += static_cast<unsigned>(_mm_popcnt_u32(take));
        }
        batch.endBlock(n, marks);
        p += 64 + extra;
    }
    last = batch.finish();
    return p;
}

// EUC-JP of ASCII, two-byte characters and half-width kana: the bytes above 0x7F come in pairs
// from the start of each run of them, as Shift-JIS lead bytes do, so the same bit arithmetic finds
// the characters. A block with the third plane (0x8F), a byte that starts nothing, a pair with no
// character or a lead before an ASCII byte is left to the plain steps.
KAZOEMI_TARGET_AVX512 const unsigned char* CountEucJpBlocksAvx512(KeyCounter& keys, const unsigned char* p,
                                                                   const unsigned char* end, unsigned& last)
{
    KeyBatch batch(keys, 0x8EDE, last, &Cp932Tables::Get().eucJpKeys);
    while (end - p >= 66) {
        const __m512i v = _mm512_loadu_si512(p);
        const std::uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0) {
            batch.setLast(p[63]);
            countAsciiKeys(keys, p);
            p += 64;
            continue;
        }
        const std::uint64_t ss2 = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0x8E)));
        const std::uint64_t belowA1 = _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xA1)));
        const std::uint64_t ff = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xFF)));
        if (((high & belowA1 & ~ss2) | ff) != 0) {
            break;
        }
        // Pairs from the start of every run of bytes above 0x7F, as Shift-JIS lead bytes take theirs.
        const std::uint64_t leads = charsOf(high).doubleStarts;
        // A second byte must be above 0xA0 (0x8E is a first byte only), also after the block. A pair
        // with no character is an error of its two bytes, which the counting takes.
        const unsigned extra = static_cast<unsigned>(leads >> 63);
        if (((leads << 1) & (~high | ss2)) != 0 || (extra != 0 && p[64] < 0xA1)) {
            break;
        }
        const std::uint64_t starts = (high & leads) | ~high;
        const __m512i markBits = _mm512_set1_epi16(static_cast<short>(0xFFFE));
        const __m512i markKey = _mm512_set1_epi16(static_cast<short>(0x8EDE));
        bool marks = false;
        unsigned n = 0;
        for (unsigned half = 0; half < 2; ++half) {
            const unsigned char* const q = p + 32 * half;
            const __m512i b0 = widen(q);
            const __m512i pair = _mm512_or_si512(_mm512_slli_epi16(b0, 8), widen(q + 1));
            const __m512i key = _mm512_mask_blend_epi16(static_cast<__mmask32>(leads >> (32 * half)), b0, pair);
            const auto take = static_cast<__mmask32>(starts >> (32 * half));
            marks |= _mm512_mask_cmpeq_epi16_mask(take, _mm512_and_si512(key, markBits), markKey) != 0;
            _mm512_storeu_si512(batch.out() + n, _mm512_maskz_compress_epi16(take, key));
            n += static_cast<unsigned>(_mm_popcnt_u32(take));
        }
        batch.endBlock(n, marks);
        p += 64 + extra;
    }
    last = batch.finish();
    return p;
}

#else

const unsigned char* CountUtf8BlocksAvx512(KeyCounter&, const unsigned char* p, const unsigned char*, unsigned&)
{
    return p;
}

const unsigned char* CountEucJpBlocksAvx512(KeyCounter&, const unsigned char* p, const unsigned char*, unsigned&)
{
    return p;
}

#endif

}  // namespace kazoemi::detail
