// SPDX-License-Identifier: MIT
// The decoders' vector loops for x86-64 processors with AVX-512 (F, BW, VBMI, VBMI2). Every
// function that uses it says so with its own target attribute (KAZOEMI_TARGET_AVX512); the file
// is compiled for any processor.
#include "engine/decodeloops.h"

#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>

#include "engine/blockloop.h"
#include "engine/iso2022jpdecoder.h"
#include "engine/keybatches.h"
#include "engine/unicodecp932.h"

#if KAZOEMI_BLOCK_DISPATCH
#include <immintrin.h>
#endif

namespace kazoemi::detail {

#if KAZOEMI_BLOCK_DISPATCH

namespace {

// A block of nothing but ASCII: each byte in the copy chosen by its position, so that repeats
// close together do not wait on each other's increments.
KAZOEMI_ALWAYS_INLINE void countAsciiKeys(KeyCounter& keys, const unsigned char* p)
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

// What turns the key of an ASCII unit in 16-bit lane j into its key in copy j % 8: added to it.
KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE __m512i asciiCopyOffsets(const KeyCounter& keys)
{
    const __m512i copy = _mm512_set_epi32(0x07000600, 0x05000400, 0x03000200, 0x01000000, 0x07000600, 0x05000400,
                                          0x03000200, 0x01000000, 0x07000600, 0x05000400, 0x03000200, 0x01000000,
                                          0x07000600, 0x05000400, 0x03000200, 0x01000000);
    return _mm512_add_epi16(copy, _mm512_set1_epi16(static_cast<short>(keys.asciiCopyKey(0, 0))));
}

// The block loops of the decoders: what they share from block to block. A block's keys are
// written to the batches, which count them a batch later (see KeyBatches).
class DecodeWalk {
public:
    // The caller keeps `store` for the walk's batches, outside it (see KeyBatchStore).
    KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE DecodeWalk(KeyCounter& keys, KeyBatchStore& store,
                                                           const unsigned char* p, unsigned last)
        : m_keys(keys), m_batches(store, keys.spareKey(0)), m_start(p),
          m_before(_mm512_set1_epi16(static_cast<short>(last == kViaKeys ? keys.pairingKana() : last))),
          m_markKey(_mm512_set1_epi16(static_cast<short>(keys.markKey()))),
          m_firstKana(_mm512_set1_epi16(static_cast<short>(keys.firstMarkKana()))),
          m_afterVoiced(_mm512_set1_epi16(static_cast<short>(keys.markAfterKey(keys.markKey(), 0))))
    {
        static_assert(std::has_single_bit(KeyCounter::kMarkReach));
    }

    // A block of nothing but ASCII, counted at once.
    KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE void asciiBlock(const unsigned char* p)
    {
        countAsciiKeys(m_keys, p);
        m_before = _mm512_set1_epi16(static_cast<short>(p[63]));
    }
    // A block of `n` keys, the first 32 in `key0` and the rest in `key1` (lanes past `n` zero).
    // Each mark after a kana that may take one is counted as the mark after that kana (see
    // KeyCounter::markAfterKey): no branch, however often marks come.
    KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE void storeBlock(__m512i key0, __m512i key1, unsigned n)
    {
        // Lane j takes the key in lane j - 1 of the 64, lane 0 the key before the block (which
        // m_before has in every lane).
        const __m512i down1 = _mm512_set_epi16(62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45,
                                               44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31);
        const __m512i down0 = _mm512_mask_mov_epi16(down1, 1, _mm512_setzero_si512());
        const __m512i before0 = _mm512_permutex2var_epi16(m_before, down0, key0);
        const __m512i before1 = _mm512_permutex2var_epi16(key0, down1, key1);
        key0 = markedAfter(key0, before0);
        key1 = markedAfter(key1, before1);
        // The key before the next block, in every lane, kept in a register: read back from the
        // batch, it would wait on the store that wrote it. A block may have no key at all
        // (ISO-2022-JP's escape sequences, one after another): the key before the next one is then
        // the one before this.
        m_before = _mm512_mask_mov_epi16(
            m_before, n != 0 ? ~__mmask32{0} : 0,
            _mm512_permutex2var_epi16(key0, _mm512_set1_epi16(static_cast<short>(n - 1)), key1));
        std::uint16_t* const out = m_batches.out();
        _mm512_storeu_si512(out, key0);
        _mm512_storeu_si512(out + 32, key1);
        m_batches.endBlock(m_keys.cells(), out + n);
    }
    // Counts what waits. `last` becomes the key counted last, unless no block was counted.
    KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE const unsigned char* finish(const unsigned char* p, unsigned& last)
    {
        m_batches.finish(m_keys.cells());
        if (p != m_start) {
            last = before();
        }
        return p;
    }

private:
    KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE unsigned before() const
    {
        return static_cast<std::uint16_t>(_mm512_cvtsi512_si32(m_before));
    }

    // `key` with each mark whose key in `before` is a kana of the reach made its mark-after key.
    KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE __m512i markedAfter(__m512i key, __m512i before) const
    {
        // The mark's number (0 for ﾞ, 1 for ﾟ), which picks its row of kMarkReach keys.
        const __m512i mark = _mm512_sub_epi16(key, m_markKey);
        const __m512i d = _mm512_sub_epi16(before, m_firstKana);
        const __mmask32 afterKana = _mm512_mask_cmplt_epu16_mask(
            _mm512_cmplt_epu16_mask(mark, _mm512_set1_epi16(2)), d,
            _mm512_set1_epi16(static_cast<short>(KeyCounter::kMarkReach)));
        const __m512i offset = _mm512_add_epi16(_mm512_slli_epi16(mark, std::countr_zero(KeyCounter::kMarkReach)), d);
        return _mm512_mask_add_epi16(key, afterKana, offset, m_afterVoiced);
    }

    KeyCounter& m_keys;
    KeyBatches m_batches;
    const unsigned char* const m_start;
    __m512i m_before;                            // the key before the block, in every lane
    const __m512i m_markKey;                     // ﾞ in every lane; ﾟ is the key after it
    const __m512i m_firstKana;                   // the first kana that takes a mark, in every lane
    const __m512i m_afterVoiced;                 // the key of ﾞ after that kana, in every lane; ﾟ's
                                                 // are kMarkReach keys on (markAfterKey)
};

// The bits of `a` where `mask` has them, else those of `b`.
KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE __m512i select(__m512i mask, __m512i a, __m512i b)
{
    // The truth table of "mask ? a : b" with the operands in the order (a, b, mask).
    constexpr int kSelect = 0xE4;
    return _mm512_ternarylogic_epi32(a, b, mask, kSelect);
}

// The high byte of the key of an ASCII byte at each position of a block, in its copy by position
// (the low byte is the byte itself).
KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE __m512i asciiCopyHighBytes(const KeyCounter& keys)
{
    alignas(64) std::uint8_t high[64];
    for (unsigned j = 0; j < 64; ++j) {
        high[j] = static_cast<std::uint8_t>(keys.asciiCopyKey(j % KeyCounter::kAsciiCopies, 0) >> 8);
    }
    return _mm512_load_si512(high);
}

// The block of the keys whose low and high bytes are at the bits of `starts` in `lowBytes` and
// `highBytes`: the bytes packed, then paired into keys.
KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE void storePacked(DecodeWalk& walk, __m512i lowBytes, __m512i highBytes,
                                                             std::uint64_t starts)
{
    const __m512i low = _mm512_maskz_compress_epi8(starts, lowBytes);
    const __m512i high = _mm512_maskz_compress_epi8(starts, highBytes);
    const auto n = static_cast<unsigned>(_mm_popcnt_u64(starts));
    // Byte 2j of a key pair takes low byte j, byte 2j + 1 high byte j (64 and up: the second table).
    const __m512i first = _mm512_set_epi64(0x5F1F5E1E5D1D5C1C, 0x5B1B5A1A59195818, 0x5717561655155414,
                                           0x5313521251115010, 0x4F0F4E0E4D0D4C0C, 0x4B0B4A0A49094808,
                                           0x4707460645054404, 0x4303420241014000);
    const __m512i second = _mm512_add_epi8(first, _mm512_set1_epi8(0x20));
    walk.storeBlock(_mm512_permutex2var_epi8(low, first, high), _mm512_permutex2var_epi8(low, second, high), n);
}

// For each first byte of a two-byte EUC-JP character, by its index (the byte minus 0xA1, taken
// modulo 128: 0..93, and 109 for 0x8E), the longest run of second bytes that make a character
// with it: its first (minus 0xA1) and how many follow it. A pair in its run is a character; one
// outside it is looked up.
struct EucJpRuns {
    alignas(64) std::uint8_t first[128];
    alignas(64) std::uint8_t after[128];
};

const EucJpRuns& eucJpRuns()
{
    static const EucJpRuns runs = [] {
        const std::bitset<0x10000>& valid = Cp932Tables::Get().eucJpKeys;
        EucJpRuns r;
        std::memset(r.first, 0xFF, sizeof r.first);
        std::memset(r.after, 0, sizeof r.after);
        for (unsigned lead = 0x8E; lead <= 0xFE; ++lead) {
            if (lead > 0x8E && lead < 0xA1) {
                continue;
            }
            unsigned bestFirst = 0;
            unsigned bestLength = 0;
            unsigned length = 0;
            for (unsigned trail = 0xA1; trail <= 0xFF; ++trail) {
                if (trail <= 0xFE && valid[lead << 8 | trail]) {
                    ++length;
                    continue;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestFirst = trail - length;
                }
                length = 0;
            }
            if (bestLength > 0) {
                const unsigned index = (lead - 0xA1) & 0x7F;
                r.first[index] = static_cast<std::uint8_t>(bestFirst - 0xA1);
                r.after[index] = static_cast<std::uint8_t>(bestLength - 1);
            }
        }
        return r;
    }();
    return runs;
}

// eucJpRuns() in registers, and the characters' bitset for the pairs outside the runs.
struct EucJpPairCheck {
    __m512i firstLow;
    __m512i firstHigh;
    __m512i afterLow;
    __m512i afterHigh;
    const std::bitset<0x10000>* valid;
};

KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE EucJpPairCheck eucJpPairCheck()
{
    const EucJpRuns& runs = eucJpRuns();
    return {_mm512_load_si512(runs.first), _mm512_load_si512(runs.first + 64), _mm512_load_si512(runs.after),
            _mm512_load_si512(runs.after + 64), &Cp932Tables::Get().eucJpKeys};
}

// True when each pair that starts at a bit of `pairs` names a character: in its first byte's run,
// or else looked up. `v` and `v1` are the block from p and from p + 1. Every byte is read with its
// high bit set, which EUC-JP's have already and which turns ISO-2022-JP's JIS X 0208 pairs into
// their EUC-JP form.
KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE bool pairsNamed(const EucJpPairCheck& check, const unsigned char* p,
                                                            std::uint64_t pairs, __m512i v, __m512i v1)
{
    const __m512i highBit = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i a1 = _mm512_set1_epi8(static_cast<char>(0xA1));
    const __m512i index = _mm512_sub_epi8(_mm512_or_si512(v, highBit), a1);
    const __m512i first = _mm512_permutex2var_epi8(check.firstLow, index, check.firstHigh);
    const __m512i after = _mm512_permutex2var_epi8(check.afterLow, index, check.afterHigh);
    const __m512i second = _mm512_sub_epi8(_mm512_or_si512(v1, highBit), a1);
    const std::uint64_t inRun = _mm512_cmple_epu8_mask(_mm512_sub_epi8(second, first), after);
    for (std::uint64_t outside = pairs & ~inRun; outside != 0; outside &= outside - 1) {
        const auto at = static_cast<unsigned>(std::countr_zero(outside));
        if (!(*check.valid)[static_cast<unsigned>(p[at] | 0x80) << 8 | (p[at + 1] | 0x80)]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// UTF-8 of one, two and three bytes (all of Japanese): the code point of each character is made
// at its lead byte's position from the bytes there and after it, and the leads' positions pick
// them out. A block with a four-byte sequence or anything ill-formed is left to the plain steps.
// Every block is the next 64 bytes: a character that starts in a block is read whole there, and
// the next block skips its bytes (see the ISO-2022-JP loop for why).
KAZOEMI_TARGET_AVX512 const unsigned char* CountUtf8BlocksAvx512(KeyCounter& keys, const unsigned char* p,
                                                                  const unsigned char* end, unsigned& last)
{
    KeyBatchStore store;
    DecodeWalk walk(keys, store, p, last);
    const __m512i contLimit = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __m512i asciiHigh = asciiCopyHighBytes(keys);
    const __m512i top2 = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __m512i top4 = _mm512_set1_epi8(static_cast<char>(0xF0));
    std::uint64_t skip = 0;  // the block's first bytes, which end the block before's last character
    while (end - p >= 66) {
        // Far enough ahead that the block is in cache when its turn comes.
        __builtin_prefetch(p + 1024);
        const __m512i v = _mm512_loadu_si512(p);
        const std::uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0) {
            walk.asciiBlock(p);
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
        if ((high & ~cont & ~leads) != 0 || (leads << 1 | lead3 << 2 | skip) != cont) {
            break;
        }
        // After 0xE0 no overlong form (0x80..0x9F), after 0xED no surrogate (0xA0..0xBF). The last
        // character may end one or two bytes after the block: those bytes must fit too. Worked out
        // without a branch: where a block ends within a character is anybody's guess.
        const std::uint64_t belowA0 = _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xA0)));
        const std::uint64_t e0 = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
        const std::uint64_t ed = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xED)));
        const unsigned after0 = p[64];
        const unsigned after1 = p[65];
        const std::uint64_t want0 = ((lead2 | lead3) >> 63) | ((lead3 >> 62) & 1);  // p[64] continues
        const std::uint64_t want1 = lead3 >> 63;                                     // p[65] continues
        const std::uint64_t cont0 = (after0 & 0xC0) == 0x80;
        const std::uint64_t cont1 = (after1 & 0xC0) == 0x80;
        const std::uint64_t a0Below = after0 < 0xA0;
        const std::uint64_t edge = (want0 & ~cont0) | (want1 & ~cont1) | ((e0 >> 63) & a0Below) |
                                   ((ed >> 63) & cont0 & ~a0Below);
        if ((((e0 << 1) & belowA0) | ((ed << 1) & cont & ~belowA0) | edge) != 0) {
            break;
        }
        // The two bytes of the code point at every position, as if each byte were a lead; the
        // leads pick them out, and each is packed before they are paired into keys.
        const __m512i v1 = _mm512_loadu_si512(p + 1);
        const __m512i v2 = _mm512_loadu_si512(p + 2);
        // 1110aaaa 10bbbbcc 10dddddd: aaaabbbb ccdddddd; 110aaabb 10cccccc: 00000aaa bbcccccc.
        const __m512i low3 = select(top2, _mm512_slli_epi16(v1, 6), v2);
        const __m512i high3 = select(top4, _mm512_slli_epi16(v, 4), _mm512_srli_epi16(v1, 2));
        const __m512i low2 = select(top2, _mm512_slli_epi16(v, 6), v1);
        const __m512i high2 = _mm512_and_si512(_mm512_srli_epi16(v, 2), _mm512_set1_epi8(0x07));
        const __m512i lowBytes = _mm512_mask_blend_epi8(lead3, _mm512_mask_blend_epi8(lead2, v, low2), low3);
        const __m512i highBytes =
            _mm512_mask_blend_epi8(lead3, _mm512_mask_blend_epi8(lead2, asciiHigh, high2), high3);
        const std::uint64_t starts = ~cont;
        storePacked(walk, lowBytes, highBytes, starts);
        skip = want0 | want1 << 1;
        p += 64;
    }
    return walk.finish(p + std::popcount(skip), last);
}

// EUC-JP of ASCII, two-byte characters and half-width kana: the bytes above 0x7F come in pairs
// from the start of each run of them, as Shift-JIS lead bytes do, so the same bit arithmetic finds
// the characters. A block with the third plane (0x8F), a byte that starts nothing or a pair with
// no character is left to the plain steps. Every block is the next 64 bytes: a pair from a
// block's last byte is read whole there, and the next block skips its second byte (see the
// ISO-2022-JP loop for why).
KAZOEMI_TARGET_AVX512 const unsigned char* CountEucJpBlocksAvx512(KeyCounter& keys, const unsigned char* p,
                                                                   const unsigned char* end, unsigned& last)
{
    const EucJpPairCheck pairCheck = eucJpPairCheck();
    const __m512i a1 = _mm512_set1_epi8(static_cast<char>(0xA1));
    const __m512i asciiHigh = asciiCopyHighBytes(keys);
    KeyBatchStore store;
    DecodeWalk walk(keys, store, p, last);
    std::uint64_t skip = 0;  // 1 when the block's first byte ends the block before's last pair
    while (end - p >= 66) {
        __builtin_prefetch(p + 1024);
        const __m512i v = _mm512_loadu_si512(p);
        const std::uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0) {
            walk.asciiBlock(p);
            p += 64;
            continue;
        }
        const std::uint64_t ss2 = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0x8E)));
        const std::uint64_t belowA1 = _mm512_cmplt_epu8_mask(v, a1);
        const std::uint64_t ff = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xFF)));
        if (((high & belowA1 & ~ss2) | ff) != 0) {
            break;
        }
        // Pairs from the start of every run of bytes above 0x7F, as Shift-JIS lead bytes take theirs.
        const std::uint64_t leads = charsOf(high & ~skip).doubleStarts;
        // A second byte must be above 0xA0 (0x8E is a first byte only), also after the block.
        const std::uint64_t extra = leads >> 63;
        if (((leads << 1) & (~high | ss2)) != 0 || (extra != 0 && p[64] < 0xA1)) {
            break;
        }
        const __m512i v1 = _mm512_loadu_si512(p + 1);
        if (!pairsNamed(pairCheck, p, leads, v, v1)) {
            break;
        }
        const std::uint64_t starts = (high & leads) | ~high;
        // A pair's key is its two bytes; a single byte's, the byte in its copy.
        const __m512i lowBytes = _mm512_mask_blend_epi8(leads, v, v1);
        const __m512i highBytes = _mm512_mask_blend_epi8(leads, asciiHigh, v);
        storePacked(walk, lowBytes, highBytes, starts);
        skip = extra;
        p += 64;
    }
    return walk.finish(p + skip, last);
}

// ISO-2022-JP in ASCII, half-width kana (ESC ( I) and JIS X 0208 (ESC $ B, ESC $ @): each byte's
// mode is the one the last escape sequence before it chose, found for the whole block at once with
// a subtraction per mode (it borrows from the next escape that chooses another mode, which sets
// every bit in between). Then as EUC-JP: the printable bytes in JIS X 0208 mode in pairs from the
// start of each run of them, kana one a byte; controls and space stand for themselves in every
// mode. Anything else (another escape, a shift, a byte above 0x7F, a byte or pair that names no
// character in its mode) is left to the plain steps.
//
// Every block is the next 64 bytes. An escape sequence that starts in a block's last two bytes,
// or a pair in its last byte, is read whole there, and the next block skips the bytes of it that
// lie in it. Were the block to end before them instead, where the next one starts would wait on
// all of this block's work, and so would its loads.
KAZOEMI_TARGET_AVX512 const unsigned char* CountIso2022JpBlocksAvx512(KeyCounter& keys, const unsigned char* p,
                                                                       const unsigned char* end, unsigned& last,
                                                                       std::uint32_t& mode)
{
    const EucJpPairCheck pairCheck = eucJpPairCheck();
    const __m512i x21 = _mm512_set1_epi8(0x21);
    const __m512i asciiHigh = asciiCopyHighBytes(keys);
    KeyBatchStore store;
    DecodeWalk walk(keys, store, p, last);
    std::uint64_t skip = 0;  // the block's first bytes that the block before has read
    while (end - p >= 66) {
        __builtin_prefetch(p + 1024);
        const __m512i v = _mm512_loadu_si512(p);
        const __m512i v1 = _mm512_loadu_si512(p + 1);
        const __m512i v2 = _mm512_loadu_si512(p + 2);
        const std::uint64_t high = _mm512_movepi8_mask(v);
        const std::uint64_t esc = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x1B));
        const std::uint64_t shifts = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(static_cast<char>(0xFE))),
                                                            _mm512_set1_epi8(0x0E));
        if ((high | shifts) != 0) {
            break;
        }
        if ((esc | skip) == 0 && mode == Iso2022JpDecoder::Ascii) {
            walk.asciiBlock(p);
            p += 64;
            continue;
        }
        const std::uint64_t paren = _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8('('));
        const std::uint64_t dollar = _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8('$'));
        const std::uint64_t thirdB = _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8('B'));
        const std::uint64_t toAscii = esc & paren & thirdB;
        const std::uint64_t toKana = esc & paren & _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8('I'));
        const std::uint64_t toJis = esc & dollar & (thirdB | _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8('@')));
        if ((esc & ~(toAscii | toKana | toJis)) != 0) {
            break;
        }
        const std::uint64_t escBytes = esc | esc << 1 | esc << 2 | skip;
        const std::uint64_t jisStarts = toJis | static_cast<std::uint64_t>(mode == Iso2022JpDecoder::Jis0208);
        const std::uint64_t kanaStarts = toKana | static_cast<std::uint64_t>(mode == Iso2022JpDecoder::Katakana);
        const std::uint64_t notJis = toAscii | toKana;
        const std::uint64_t notKana = toAscii | toJis;
        const std::uint64_t jisMode = ((notJis - jisStarts) & ~notJis) | jisStarts;
        const std::uint64_t kanaMode = ((notKana - kanaStarts) & ~notKana) | kanaStarts;
        // Printable: 0x21..0x7E, read by the mode; the rest (controls, space, DEL) are themselves.
        const std::uint64_t printable = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, x21), _mm512_set1_epi8(0x7E - 0x21)) &
                                        ~escBytes;
        const std::uint64_t kana = kanaMode & printable;
        if ((kana & ~_mm512_cmple_epu8_mask(v, _mm512_set1_epi8(0x5F))) != 0) {
            break;
        }
        const std::uint64_t jis = jisMode & printable;
        const std::uint64_t pairs = charsOf(jis).doubleStarts;
        const std::uint64_t extra = pairs >> 63;
        const unsigned next = p[64];
        if (((pairs << 1) & ~jis) != 0 || (extra != 0 && (next < 0x21 || next > 0x7E))) {
            break;
        }
        if (!pairsNamed(pairCheck, p, pairs, v, v1)) {
            break;
        }
        const std::uint64_t take = (~escBytes & ~jis & ~kana) | kana | pairs;
        // A pair's key is its EUC-JP form, a kana's 0x8E and the byte with its high bit set, a
        // single byte's the byte in its copy.
        const __m512i x80 = _mm512_set1_epi8(static_cast<char>(0x80));
        const __m512i lowBytes =
            _mm512_mask_blend_epi8(pairs, _mm512_mask_blend_epi8(kana, v, _mm512_or_si512(v, x80)), _mm512_or_si512(v1, x80));
        const __m512i highBytes = _mm512_mask_blend_epi8(
            pairs, _mm512_mask_blend_epi8(kana, asciiHigh, _mm512_set1_epi8(static_cast<char>(0x8E))),
            _mm512_or_si512(v, x80));
        storePacked(walk, lowBytes, highBytes, take);
        // The mode of the block's last byte, an escape sequence's own bytes included, goes on.
        mode = (jisMode >> 63) != 0    ? std::uint32_t{Iso2022JpDecoder::Jis0208}
               : (kanaMode >> 63) != 0 ? std::uint32_t{Iso2022JpDecoder::Katakana}
                                       : std::uint32_t{Iso2022JpDecoder::Ascii};
        // An escape sequence from byte 62 takes the next block's first byte, one from byte 63 its
        // first two; a pair from byte 63 its first.
        const std::uint64_t escAtEnd = esc >> 62;
        skip = escAtEnd | escAtEnd >> 1 | extra;
        p += 64;
    }
    // The plain steps go on after what the last block read.
    return walk.finish(p + std::popcount(skip), last);
}

// UTF-16 without surrogates: every unit is its own key, 64 of them (two 64-byte blocks) at a time.
KAZOEMI_TARGET_AVX512 const unsigned char* CountUtf16BlocksAvx512(KeyCounter& keys, const unsigned char* p,
                                                                   const unsigned char* end, unsigned& last,
                                                                   bool bigEndian)
{
    // Each 16-bit lane read in the machine's order holds a UTF-16BE unit with its bytes swapped.
    const __m512i swap = _mm512_set4_epi32(0x0E0F0C0D, 0x0A0B0809, 0x06070405, 0x02030001);
    const __m512i surrogateBits = _mm512_set1_epi16(static_cast<short>(0xF800));
    const __m512i surrogate = _mm512_set1_epi16(static_cast<short>(0xD800));
    const __m512i asciiEnd = _mm512_set1_epi16(0x80);
    const __m512i copies = asciiCopyOffsets(keys);
    KeyBatchStore store;
    DecodeWalk walk(keys, store, p, last);
    while (end - p >= 128) {
        // A step takes two cache lines: one prefetch a step would leave every other line to wait.
        __builtin_prefetch(p + 1024);
        __builtin_prefetch(p + 1024 + 64);
        __m512i key[2];
        bool surrogates = false;
        for (unsigned half = 0; half < 2; ++half) {
            __m512i u = _mm512_loadu_si512(p + 64 * half);
            if (bigEndian) {
                u = _mm512_shuffle_epi8(u, swap);
            }
            surrogates = surrogates || _mm512_cmpeq_epi16_mask(_mm512_and_si512(u, surrogateBits), surrogate) != 0;
            key[half] = _mm512_mask_add_epi16(u, _mm512_cmplt_epu16_mask(u, asciiEnd), u, copies);
        }
        if (surrogates) {
            break;
        }
        walk.storeBlock(key[0], key[1], 64);
        p += 128;
    }
    return walk.finish(p, last);
}

#endif

}  // namespace kazoemi::detail
