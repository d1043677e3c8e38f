// SPDX-License-Identifier: MIT
#pragma once
// What the counter's block loops have in common: what a loop is given and returns, the plain bit
// arithmetic that finds the characters of a 64-byte block, and the walk from one block to the
// next. Each loop lives in a file of its own, named after its instruction set
// (blockloop_portable.cpp, blockloop_avx2.cpp, blockloop_avx512.cpp); blockloop.cpp asks the
// processor what it has and picks the kernels of one instruction set (kernels.h). Internal to the engine.
//
// Everything here is plain C++ without a target attribute. Inlined into a loop for AVX2 it is
// still right, and compiled on its own it never uses an instruction the processor may lack. The
// vector loops mark each of their functions with the instruction sets it uses rather than
// compiling their files with -mavx2 and the like: an inline helper compiled there could otherwise
// be the copy the linker keeps, AVX and all, for the portable loop too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/blockloopchoice.h"
#include "engine/celltable.h"
#include "engine/sjisbytes.h"

#if defined(__GNUC__) || defined(__clang__)
#define KAZOEMI_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define KAZOEMI_ALWAYS_INLINE inline
#endif

// On x86-64 the block loop is compiled three times: for every processor, for those with the bit
// instructions of the last decade (POPCNT, BMI1/2, AVX2), and for those with AVX-512 (BW, VBMI2);
// the best one the processor has is picked at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAZOEMI_BLOCK_DISPATCH 1
#else
#define KAZOEMI_BLOCK_DISPATCH 0
#endif

// The instruction sets of the vector kernels, named once: each kernel's functions carry one of
// these, and the processor check in blockloop.cpp asks for exactly these before a kernel runs.
#if KAZOEMI_BLOCK_DISPATCH
#define KAZOEMI_TARGET_AVX2 __attribute__((target("avx2,popcnt,bmi,bmi2")))
#define KAZOEMI_TARGET_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,avx2,popcnt,bmi,bmi2")))
#endif

namespace kazoemi::detail {

constexpr std::ptrdiff_t kBlockBytes = 64;
constexpr std::uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAull;

// What the block loop works on: the counter's cells and the kana carried from one block to the
// next.
struct BlockState {
    std::uint32_t* cells;
    unsigned prevKana;
};

// A block loop counts 64-byte blocks from `p` while more than 65 bytes are left before `end` (the
// trail byte of the block's last character may be the byte after it). It stops at a block with a
// broken double-byte sequence, whose log line needs the count of line feeds before it: the caller
// decodes that block the plain way. Returns where it stopped, always a character start.
using BlockLoop = const unsigned char* (*)(BlockState&, const unsigned char*, const unsigned char*);

const unsigned char* countBlocksPortable(BlockState& state, const unsigned char* p, const unsigned char* end);
#if KAZOEMI_BLOCK_DISPATCH
const unsigned char* countBlocksAvx2(BlockState& state, const unsigned char* p, const unsigned char* end);
const unsigned char* countBlocksAvx512(BlockState& state, const unsigned char* p, const unsigned char* end);
#endif

// The characters of a block that starts at a character start.
struct BlockChars {
    std::uint64_t doubleStarts;  // lead bytes of double-byte characters
    std::uint64_t singles;       // single-byte characters
    std::uint64_t starts;        // both
    std::ptrdiff_t carry;        // 1 when the last character's trail byte is the one after the block
};

// Every byte after one that cannot be a lead byte starts a character, so a run of bytes of the
// lead range begins at a character start, and from there characters start at every second byte of
// the run. Adding to each run that begins at an odd position its first bit clears exactly those
// runs; double-byte characters then start at the even bits of the runs that are left and at the
// odd bits of the cleared ones. Bit i of `lead` is byte i of the block.
KAZOEMI_ALWAYS_INLINE BlockChars charsOf(std::uint64_t lead)
{
    const std::uint64_t runStarts = lead & ~(lead << 1);
    const std::uint64_t evenRuns = (lead + (runStarts & kOddBits)) & lead;
    const std::uint64_t oddRuns = lead & ~evenRuns;
    const std::uint64_t doubleStarts = (evenRuns & ~kOddBits) | (oddRuns & kOddBits);
    const std::uint64_t starts = ~(doubleStarts << 1);
    return {doubleStarts, starts & ~lead, starts, static_cast<std::ptrdiff_t>(doubleStarts >> 63)};
}

// True when a lead byte of the block has a second byte that cannot be a trail byte (0x00..0x3F,
// 0xFD..0xFF, the bits of `badTrail`). Without branches on the way: whether the block ends inside
// a character is anybody's guess.
KAZOEMI_ALWAYS_INLINE bool hasBrokenPair(const BlockChars& chars, std::uint64_t badTrail, const unsigned char* p)
{
    const auto badAfter = static_cast<std::uint64_t>(!isTrailByte(p[kBlockBytes]));
    return (((chars.doubleStarts << 1) & badTrail) | (static_cast<std::uint64_t>(chars.carry) & badAfter)) != 0;
}

// The kana the next block's first byte may pair with: the block's last byte when it is a kana of
// its own.
KAZOEMI_ALWAYS_INLINE unsigned kanaAtEnd(const BlockChars& chars, const unsigned char* p)
{
    const unsigned last = p[kBlockBytes - 1];
    const auto kana = static_cast<unsigned>(chars.singles >> 63) & static_cast<unsigned>(last - 0xA1 <= 0xDD - 0xA1);
    return last & (0u - kana);
}

// A block of nothing but ASCII: a plain count, the copy chosen by position. Eight bytes are read
// at once and taken apart in a register, as the increments already take two memory accesses each.
KAZOEMI_ALWAYS_INLINE void countAsciiBlock(std::uint32_t* cells, const unsigned char* p)
{
    for (std::ptrdiff_t i = 0; i < kBlockBytes; i += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, p + i, sizeof bytes);
        for (unsigned k = 0; k < 8; ++k) {
            ++cells[k * 256 + ((bytes >> (8 * k)) & 0xFF)];
        }
    }
}

// The walk of a block loop from block to block: where it is, the cells it counts into and the kana
// carried over. The loops differ in how they find the classes of a block's bytes and how they
// count its characters; the rest they leave to the walk, which every loop drives the same way:
//
//     BlockWalk walk(state, p, end);
//     while (walk.nextBlock()) {
//         ... the high bits of walk.block() ...
//         if (walk.countedAsAscii(highBits)) continue;
//         const BlockChars chars = charsOf(... its lead bytes ...);
//         if (hasBrokenPair(chars, ... its bad trail bytes ..., walk.block())) break;
//         ... count the characters, with walk.pairCarriedMark for a mark that starts the block ...
//         walk.endBlock(chars);
//     }
//     return walk.finish();
class BlockWalk {
public:
    KAZOEMI_ALWAYS_INLINE BlockWalk(BlockState& state, const unsigned char* p, const unsigned char* end)
        : m_state(state), m_cells(state.cells), m_p(p), m_end(end), m_prevKana(state.prevKana)
    {
    }
    BlockWalk(const BlockWalk&) = delete;
    BlockWalk& operator=(const BlockWalk&) = delete;

    // True while a whole block and the byte after it are left.
    KAZOEMI_ALWAYS_INLINE bool nextBlock()
    {
        if (m_end - m_p <= kBlockBytes + 1) {
            return false;
        }
        // Far enough ahead that the block is in cache when its turn comes.
        __builtin_prefetch(m_p + 1024);
        return true;
    }

    // The first byte of the current block.
    const unsigned char* block() const { return m_p; }
    std::uint32_t* cells() const { return m_cells; }
    // The kana that ended the block before, or 0.
    unsigned prevKana() const { return m_prevKana; }

    // A block without a byte above 0x7F (`highBits`, bit i for byte i, is zero) is counted here,
    // and the walk moves past it: true. Any other block is left to the loop: false.
    KAZOEMI_ALWAYS_INLINE bool countedAsAscii(std::uint64_t highBits)
    {
        if (highBits != 0) {
            return false;
        }
        countAsciiBlock(m_cells, m_p);
        m_prevKana = 0;
        m_p += kBlockBytes;
        return true;
    }

    // A mark that starts the block (bit 0 of `marks`) pairs with the kana carried in from the block
    // before: the pair is counted and takes back the kana's own count, and the mark is dropped
    // from the returned `counted`.
    KAZOEMI_ALWAYS_INLINE std::uint64_t pairCarriedMark(std::uint64_t marks, std::uint64_t counted)
    {
        if ((marks & 1) != 0 && m_prevKana != 0) {
            if (const unsigned pair = voicedCode(m_prevKana, m_p[0]); pair != 0) {
                --m_cells[m_prevKana];
                ++m_cells[pair];
                counted &= ~std::uint64_t{1};
            }
        }
        return counted;
    }

    // The block's characters are counted: on to the character after its last one.
    KAZOEMI_ALWAYS_INLINE void endBlock(const BlockChars& chars)
    {
        m_prevKana = kanaAtEnd(chars, m_p);
        m_p += kBlockBytes + chars.carry;
    }

    // Hands the kana carried back to the state and returns where the walk stopped.
    KAZOEMI_ALWAYS_INLINE const unsigned char* finish()
    {
        m_state.prevKana = m_prevKana;
        return m_p;
    }

private:
    BlockState& m_state;
    std::uint32_t* const m_cells;
    const unsigned char* m_p;
    const unsigned char* const m_end;
    unsigned m_prevKana;
};

}  // namespace kazoemi::detail
