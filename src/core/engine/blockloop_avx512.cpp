// SPDX-License-Identifier: MIT
// The block loop for x86-64 processors with AVX-512 (F, BW and VBMI2). Every function that uses
// it says so with its own target attribute; the file is compiled for any processor (see
// blockloop.h).
#include "engine/blockloop.h"

#if KAZOEMI_BLOCK_DISPATCH

#include <immintrin.h>

#include "engine/keybatches.h"

namespace kazoemi::detail {
namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// 32 bytes from `p`, one per 16-bit lane. (Loaded as a half of its own: GCC 12 warns about the
// intrinsics that take a half out of a 512-bit register.)
KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE __m512i widen(const unsigned char* p)
{
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

}  // namespace

// With AVX-512 the characters' cell numbers are made for the whole block at once (the two bytes of
// a double-byte character, a single byte with the number of its copy) and packed together, so the
// counting loop is a load and an increment per character.
KAZOEMI_TARGET_AVX512 const unsigned char* countBlocksAvx512(
    BlockState& state, const unsigned char* p, const unsigned char* end)
{
    std::uint32_t* const cells = state.cells;
    const __m512i flip = _mm512_set1_epi8(static_cast<char>(0xA0));
    const __m512i leadLow = _mm512_set1_epi8(0x20);
    const __m512i leadHigh = _mm512_set1_epi8(0x5D);
    const __m512i trailBase = _mm512_set1_epi8(0x40);
    const __m512i trailLast = _mm512_set1_epi8(static_cast<char>(0xBC));
    const __m512i markBits = _mm512_set1_epi8(static_cast<char>(0xFE));
    const __m512i markValue = _mm512_set1_epi8(static_cast<char>(0xDE));
    // The copy of a single byte by its position, as the high byte of its cell number.
    const __m512i copyOfPosition =
        _mm512_set_epi32(0x07000600, 0x05000400, 0x03000200, 0x01000000, 0x07000600, 0x05000400, 0x03000200,
                         0x01000000, 0x07000600, 0x05000400, 0x03000200, 0x01000000, 0x07000600, 0x05000400,
                         0x03000200, 0x01000000);
    KeyBatchStore store;
    KeyBatches batches(store);
    BlockWalk walk(state, p, end);

    while (walk.nextBlock()) {
        const unsigned char* const b = walk.block();
        const __m512i v = _mm512_loadu_si512(b);
        if (walk.countedAsAscii(_mm512_movepi8_mask(v))) {
            continue;
        }
        const __m512i x = _mm512_xor_si512(v, flip);
        const std::uint64_t lead = _mm512_cmpgt_epi8_mask(x, leadLow) & _mm512_cmplt_epi8_mask(x, leadHigh);
        const std::uint64_t badTrail = _mm512_cmpgt_epu8_mask(_mm512_sub_epi8(v, trailBase), trailLast);
        const BlockChars chars = charsOf(lead);
        if (hasBrokenPair(chars, badTrail, b)) {
            break;
        }
        std::uint64_t counted = chars.doubleStarts | chars.singles;

        // Voiced pairs: a kana of its own followed by a mark that it takes. The pair is counted at
        // the kana's position under its pseudo code, which is the kana plus one of three offsets,
        // and the mark is not counted. The block's last kana is left to the next block, which
        // pairs a mark at its start with the kana carried in.
        std::uint64_t plus2D = 0;  // ｳﾞ
        std::uint64_t plus2B = 0;  // ｶﾞ..ﾄﾞ, ﾊﾟ..ﾎﾟ
        std::uint64_t plus26 = 0;  // ﾊﾞ..ﾎﾞ
        // Worked out for every block: a branch on marks would be mispredicted often in text with
        // half-width kana.
        const std::uint64_t markChars =
            _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, markBits), markValue) & chars.singles;
        {
            const __m512i next = _mm512_loadu_si512(b + 1);
            const std::uint64_t voicedNext = _mm512_cmpeq_epi8_mask(next, markValue);
            const std::uint64_t semiNext = _mm512_cmpeq_epi8_mask(next, _mm512_set1_epi8(static_cast<char>(0xDF)));
            const std::uint64_t u = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xB3)));
            const std::uint64_t kaToTo = _mm512_cmple_epu8_mask(
                _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xB6))), _mm512_set1_epi8(0xC4 - 0xB6));
            const std::uint64_t haToHo = _mm512_cmple_epu8_mask(
                _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xCA))), _mm512_set1_epi8(0xCE - 0xCA));
            const std::uint64_t bases = chars.singles & ~kTopBit;
            plus2D = bases & voicedNext & u;
            plus2B = bases & ((voicedNext & kaToTo) | (semiNext & haToHo));
            plus26 = bases & voicedNext & haToHo;
            counted &= ~((plus2D | plus2B | plus26) << 1);
            counted = walk.pairCarriedMark(markChars, counted);
        }

        // Cell numbers, 16 bits per byte position: lead byte and the byte after it for a
        // double-byte character, else the byte (or pseudo code) and its copy.
        const __m512i low0 = widen(b);
        const __m512i low1 = widen(b + 32);
        const __m512i high0 = _mm512_slli_epi16(widen(b + 1), 8);
        const __m512i high1 = _mm512_slli_epi16(widen(b + 33), 8);
        const auto doubles0 = static_cast<__mmask32>(chars.doubleStarts);
        const auto doubles1 = static_cast<__mmask32>(chars.doubleStarts >> 32);
        __m512i key0 = _mm512_or_si512(low0, _mm512_mask_blend_epi16(doubles0, copyOfPosition, high0));
        __m512i key1 = _mm512_or_si512(low1, _mm512_mask_blend_epi16(doubles1, copyOfPosition, high1));
        auto addAt = [&](std::uint64_t at, short offset) KAZOEMI_TARGET_AVX512 {
            const __m512i add = _mm512_set1_epi16(offset);
            key0 = _mm512_mask_add_epi16(key0, static_cast<__mmask32>(at), key0, add);
            key1 = _mm512_mask_add_epi16(key1, static_cast<__mmask32>(at >> 32), key1, add);
        };
        addAt(plus2D, 0x2D);
        addAt(plus2B, 0x2B);
        addAt(plus26, 0x26);
        const auto counted0 = static_cast<__mmask32>(counted);
        const auto counted1 = static_cast<__mmask32>(counted >> 32);
        const auto n0 = static_cast<unsigned>(_mm_popcnt_u32(counted0));
        const auto n = n0 + static_cast<unsigned>(_mm_popcnt_u32(counted1));
        std::uint16_t* const out = batches.out();
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi16(counted0, key0));
        _mm512_storeu_si512(out + n0, _mm512_maskz_compress_epi16(counted1, key1));
        batches.endBlock(cells, out + n);
        walk.endBlock(chars);
    }
    batches.finish(cells);
    return walk.finish();
}

}  // namespace kazoemi::detail

#endif
