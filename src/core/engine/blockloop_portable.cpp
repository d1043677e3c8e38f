// SPDX-License-Identifier: MIT
// The block loop every processor runs: SSE2 (or plain code) for the masks of a block, then a loop
// over the bits of its lead bytes and one over those of its single bytes.
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/blockloop.h"

namespace kazoemi::detail {
namespace {

// Bit i of each mask describes byte p[i] of a 64-byte block.
struct BlockMasks {
    std::uint64_t lead;      // 0x81..0x9F, 0xE0..0xFC
    std::uint64_t badTrail;  // 0x00..0x3F, 0xFD..0xFF: cannot follow a lead byte
    std::uint64_t mark;      // 0xDE, 0xDF
};

#if defined(__SSE2__)

struct Block {
    __m128i v[4];
};

KAZOEMI_ALWAYS_INLINE Block loadBlock(const unsigned char* p)
{
    const auto* v = reinterpret_cast<const __m128i*>(p);
    return {{_mm_loadu_si128(v), _mm_loadu_si128(v + 1), _mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)}};
}

KAZOEMI_ALWAYS_INLINE std::uint64_t movemask(__m128i v)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}

template <typename F>
KAZOEMI_ALWAYS_INLINE std::uint64_t blockMask(const Block& block, F f)
{
    return movemask(f(block.v[0])) | movemask(f(block.v[1])) << 16 | movemask(f(block.v[2])) << 32 |
           movemask(f(block.v[3])) << 48;
}

KAZOEMI_ALWAYS_INLINE std::uint64_t highBits(const Block& block)
{
    return blockMask(block, [](__m128i v) { return v; });
}

KAZOEMI_ALWAYS_INLINE BlockMasks classMasks(const Block& block)
{
    // Lead bytes, XORed with 0xA0, are exactly the signed bytes 0x21..0x5C.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0xA0));
    const __m128i leadLow = _mm_set1_epi8(0x20);
    const __m128i leadHigh = _mm_set1_epi8(0x5D);
    // Trail bytes, less 0x40, are the unsigned bytes 0x00..0xBC.
    const __m128i trailBase = _mm_set1_epi8(0x40);
    const __m128i trailOver = _mm_set1_epi8(static_cast<char>(0xBD));
    // The two marks differ only in their lowest bit.
    const __m128i markBits = _mm_set1_epi8(static_cast<char>(0xFE));
    const __m128i markValue = _mm_set1_epi8(static_cast<char>(0xDE));
    return {blockMask(block,
                      [&](__m128i v) {
                          const __m128i x = _mm_xor_si128(v, flip);
                          return _mm_and_si128(_mm_cmpgt_epi8(x, leadLow), _mm_cmplt_epi8(x, leadHigh));
                      }),
            blockMask(block,
                      [&](__m128i v) {
                          const __m128i t = _mm_sub_epi8(v, trailBase);
                          return _mm_cmpeq_epi8(_mm_min_epu8(t, trailOver), trailOver);
                      }),
            blockMask(block, [&](__m128i v) { return _mm_cmpeq_epi8(_mm_and_si128(v, markBits), markValue); })};
}

#else

struct Block {
    const unsigned char* p;
};

KAZOEMI_ALWAYS_INLINE Block loadBlock(const unsigned char* p)
{
    return {p};
}

KAZOEMI_ALWAYS_INLINE std::uint64_t highBits(const Block& block)
{
    std::uint64_t mask = 0;
    for (std::ptrdiff_t i = 0; i < kBlockBytes; ++i) {
        mask |= std::uint64_t{block.p[i] >> 7} << i;
    }
    return mask;
}

KAZOEMI_ALWAYS_INLINE BlockMasks classMasks(const Block& block)
{
    BlockMasks masks{};
    for (std::ptrdiff_t i = 0; i < kBlockBytes; ++i) {
        const unsigned b = block.p[i];
        masks.lead |= std::uint64_t{isLeadByte(b)} << i;
        masks.badTrail |= std::uint64_t{!isTrailByte(b)} << i;
        masks.mark |= std::uint64_t{b == 0xDE || b == 0xDF} << i;
    }
    return masks;
}

#endif

// Pairs the marks of the block after its first byte with the kana before them: the pair is
// counted and takes back the kana's own count, and the mark is dropped from the returned
// single-byte characters. (A mark at the block's start pairs with the kana carried in: see
// BlockWalk::pairCarriedMark.)
KAZOEMI_ALWAYS_INLINE std::uint64_t pairMarks(std::uint32_t* cells, const unsigned char* p, std::uint64_t marks,
                                              const BlockChars& chars, std::uint64_t singles)
{
    for (; marks != 0; marks &= marks - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(marks));
        // The character before the mark: the byte before it when that byte is a character of its
        // own.
        const unsigned before = ((chars.starts >> (i - 1)) & 1) != 0 ? p[i - 1] : 0;
        const unsigned pair = before != 0 ? voicedCode(before, p[i]) : 0;
        if (pair != 0) {
            --cells[before];
            ++cells[pair];
            singles &= ~(std::uint64_t{1} << i);
        }
    }
    return singles;
}

// Set bits of x. (Compiled for any processor, the builtin would be a library call.)
KAZOEMI_ALWAYS_INLINE unsigned bitCount(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// Calls `count(i, k)` for the position i of every set bit of `bits`, lowest first, with k the
// call's number modulo 8 (a constant once unrolled). The calls come in rounds of eight whatever
// the number of bits, so that the loop ends in a way the processor guesses well: once the bits run
// out, i is 64, which the caller sends to a spare cell (k tells the spare calls apart, so that they
// do not wait on each other).
template <typename F>
KAZOEMI_ALWAYS_INLINE void forEachBit(std::uint64_t bits, F count)
{
    const unsigned n = bitCount(bits);
    for (unsigned calls = 0; calls < n; calls += 8) {
        for (unsigned k = 0; k < 8; ++k) {
            count(static_cast<unsigned>(std::countr_zero(bits)), k);  // 64 when no bit is left
            bits &= bits - 1;
        }
    }
}

KAZOEMI_ALWAYS_INLINE unsigned loadKey(const unsigned char* p)
{
    std::uint16_t key;
    std::memcpy(&key, p, sizeof key);
    return key;
}

}  // namespace

const unsigned char* countBlocksPortable(BlockState& state, const unsigned char* p, const unsigned char* end)
{
    std::uint32_t* const cells = state.cells;
    BlockWalk walk(state, p, end);
    while (walk.nextBlock()) {
        const unsigned char* const b = walk.block();
        const Block block = loadBlock(b);
        if (walk.countedAsAscii(highBits(block))) {
            continue;
        }
        const BlockMasks masks = classMasks(block);
        const BlockChars chars = charsOf(masks.lead);
        if (hasBrokenPair(chars, masks.badTrail, b)) {
            break;
        }
        const std::uint64_t marks = chars.starts & masks.mark;
        const std::uint64_t singles =
            pairMarks(cells, b, marks & ~std::uint64_t{1}, chars, walk.pairCarriedMark(marks, chars.singles));
        forEachBit(chars.doubleStarts, [&](unsigned i, unsigned k) {
            ++cells[i < kBlockBytes ? loadKey(b + i) : kSpareRow + k];
        });
        forEachBit(singles, [&](unsigned i, unsigned k) {
            ++cells[i < kBlockBytes ? k * 256 + b[i] : kSpareRow + k];
        });
        walk.endBlock(chars);
    }
    return walk.finish();
}

}  // namespace kazoemi::detail
