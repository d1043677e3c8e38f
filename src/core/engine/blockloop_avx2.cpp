// SPDX-License-Identifier: MIT
// The block loop for x86-64 processors with AVX2 and the bit instructions of the last decade
// (POPCNT, BMI1/2). Every function that uses them says so with its own target attribute; the file
// is compiled for any processor (see blockloop.h).
#include "engine/blockloop.h"

#if KAZOEMI_BLOCK_DISPATCH

#include <immintrin.h>

#include "engine/keybatches.h"

namespace kazoemi::detail {
namespace {

// For each 8-bit mask, a byte shuffle that moves the 16-bit lanes whose bits are set to the front,
// in order, and zeros the rest: packing eight cell numbers with one instruction.
struct PackShuffles {
    std::uint8_t bytes[256][16];
};

constexpr PackShuffles makePackShuffles()
{
    PackShuffles t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned k = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((mask >> lane) & 1) {
                t.bytes[mask][2 * k] = static_cast<std::uint8_t>(2 * lane);
                t.bytes[mask][2 * k + 1] = static_cast<std::uint8_t>(2 * lane + 1);
                ++k;
            }
        }
        for (; k < 8; ++k) {
            t.bytes[mask][2 * k] = 0x80;
            t.bytes[mask][2 * k + 1] = 0x80;
        }
    }
    return t;
}

alignas(16) constexpr PackShuffles kPackShuffles = makePackShuffles();

KAZOEMI_TARGET_AVX2 KAZOEMI_ALWAYS_INLINE std::uint64_t bits64(__m256i low, __m256i high)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

KAZOEMI_TARGET_AVX2 KAZOEMI_ALWAYS_INLINE __m256i leadBytes(__m256i v)
{
    // Lead bytes, XORed with 0xA0, are exactly the signed bytes 0x21..0x5C.
    const __m256i x = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0xA0)));
    return _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x20)),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(0x5D), x));
}

KAZOEMI_TARGET_AVX2 KAZOEMI_ALWAYS_INLINE __m256i badTrailBytes(__m256i v)
{
    // Trail bytes, less 0x40, are the unsigned bytes 0x00..0xBC.
    const __m256i t = _mm256_sub_epi8(v, _mm256_set1_epi8(0x40));
    const __m256i over = _mm256_set1_epi8(static_cast<char>(0xBD));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(t, over), over);
}

// Bytes from `first` to `first + span`, as unsigned bytes.
KAZOEMI_TARGET_AVX2 KAZOEMI_ALWAYS_INLINE __m256i inRange(__m256i v, unsigned first, unsigned span)
{
    const __m256i t = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(first)));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(static_cast<char>(span))), t);
}

// For each kana byte of `v` followed (in `next`) by a mark that it takes, the difference between
// the pair's pseudo code and the kana; zero elsewhere.
KAZOEMI_TARGET_AVX2 KAZOEMI_ALWAYS_INLINE __m256i pairOffsets(__m256i v, __m256i next)
{
    const __m256i voiced = _mm256_cmpeq_epi8(next, _mm256_set1_epi8(static_cast<char>(0xDE)));
    const __m256i semi = _mm256_cmpeq_epi8(next, _mm256_set1_epi8(static_cast<char>(0xDF)));
    const __m256i u = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xB3)));
    const __m256i kaToTo = inRange(v, 0xB6, 0xC4 - 0xB6);
    const __m256i haToHo = inRange(v, 0xCA, 0xCE - 0xCA);
    const __m256i plus2D = _mm256_and_si256(_mm256_and_si256(u, voiced), _mm256_set1_epi8(0x2D));
    const __m256i plus2B = _mm256_and_si256(
        _mm256_or_si256(_mm256_and_si256(kaToTo, voiced), _mm256_and_si256(haToHo, semi)), _mm256_set1_epi8(0x2B));
    const __m256i plus26 = _mm256_and_si256(_mm256_and_si256(haToHo, voiced), _mm256_set1_epi8(0x26));
    return _mm256_or_si256(_mm256_or_si256(plus2D, plus2B), plus26);
}

}  // namespace

// With AVX2 the characters' cell numbers are made sixteen byte positions at a time and packed
// together eight at a time with a byte shuffle from a table; the counting loop is then a load and
// an increment per character, as with AVX-512.
KAZOEMI_TARGET_AVX2 const unsigned char* countBlocksAvx2(BlockState& state, const unsigned char* p,
                                                        const unsigned char* end)
{
    std::uint32_t* const cells = state.cells;
    const __m256i markBits = _mm256_set1_epi8(static_cast<char>(0xFE));
    const __m256i markValue = _mm256_set1_epi8(static_cast<char>(0xDE));
    // The kana at position 63 pairs in the next block: no offset there.
    const __m256i notLast = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0);
    const __m256i copyOfPosition = _mm256_setr_epi16(0x000, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700,
                                                     0x000, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700);
    const __m256i laneBits = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192,
                                               16384, static_cast<short>(0x8000));
    KeyBatchStore store;
    KeyBatches batches(store);
    BlockWalk walk(state, p, end);

    while (walk.nextBlock()) {
        const unsigned char* const b = walk.block();
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
        if (walk.countedAsAscii(bits64(v0, v1))) {
            continue;
        }
        const BlockChars chars = charsOf(bits64(leadBytes(v0), leadBytes(v1)));
        if (hasBrokenPair(chars, bits64(badTrailBytes(v0), badTrailBytes(v1)), b)) {
            break;
        }

        // Voiced pairs, worked out for every block as with AVX-512: the pair is counted at the
        // kana's position under its pseudo code (the kana plus the offset), the mark not at all.
        const __m256i next0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 1));
        const __m256i next1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 33));
        const __m256i offset0 = pairOffsets(v0, next0);
        const __m256i offset1 = _mm256_and_si256(pairOffsets(v1, next1), notLast);
        const __m256i zero = _mm256_setzero_si256();
        const std::uint64_t bases =
            ~bits64(_mm256_cmpeq_epi8(offset0, zero), _mm256_cmpeq_epi8(offset1, zero)) & chars.singles;
        const std::uint64_t markChars = bits64(_mm256_cmpeq_epi8(_mm256_and_si256(v0, markBits), markValue),
                                               _mm256_cmpeq_epi8(_mm256_and_si256(v1, markBits), markValue)) &
                                        chars.singles;
        const std::uint64_t counted =
            walk.pairCarriedMark(markChars, (chars.doubleStarts | chars.singles) & ~(bases << 1));
        const __m256i shown0 = _mm256_add_epi8(v0, offset0);
        const __m256i shown1 = _mm256_add_epi8(v1, offset1);

        // Cell numbers, sixteen byte positions at a time: lead byte and the byte after it for a
        // double-byte character, else the byte (or pseudo code) and its copy.
        std::uint16_t* out = batches.out();
        for (unsigned g = 0; g < 4; ++g) {
            const __m256i shown = g < 2 ? shown0 : shown1;
            const __m128i bytes = (g & 1) == 0 ? _mm256_castsi256_si128(shown) : _mm256_extracti128_si256(shown, 1);
            const __m256i low = _mm256_cvtepu8_epi16(bytes);
            const __m256i high = _mm256_slli_epi16(
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * g + 1))), 8);
            const auto doubles = static_cast<short>((chars.doubleStarts >> (16 * g)) & 0xFFFF);
            const __m256i isDouble =
                _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_set1_epi16(doubles), laneBits), laneBits);
            const __m256i key = _mm256_or_si256(low, _mm256_blendv_epi8(copyOfPosition, high, isDouble));
            const auto take = static_cast<unsigned>((counted >> (16 * g)) & 0xFFFF);
            const __m128i first = _mm_shuffle_epi8(
                _mm256_castsi256_si128(key), _mm_load_si128(reinterpret_cast<const __m128i*>(kPackShuffles.bytes[take & 0xFF])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
            out += _mm_popcnt_u32(take & 0xFF);
            const __m128i second = _mm_shuffle_epi8(
                _mm256_extracti128_si256(key, 1), _mm_load_si128(reinterpret_cast<const __m128i*>(kPackShuffles.bytes[take >> 8])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), second);
            out += _mm_popcnt_u32(take >> 8);
        }
        batches.endBlock(cells, out);
        walk.endBlock(chars);
    }
    batches.finish(cells);
    return walk.finish();
}

}  // namespace kazoemi::detail

#endif
