#include "engine/filescan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "util/sjistext.h"
#include "util/systemerror.h"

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

namespace kazoemi {
namespace {

constexpr std::size_t kCellCount = 0x10000;
constexpr std::ptrdiff_t kBlockBytes = 64;
constexpr std::uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAull;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

constexpr bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool isTrailByte(unsigned b)
{
    return b >= 0x40 && b <= 0xFC;
}

// The cell of a double-byte character: its two bytes as one number in the machine's byte order,
// so that counting it takes one 16-bit load. Never in the first rows, which count single bytes: no
// lead or trail byte is below 0x40.
constexpr unsigned pairKey(unsigned lead, unsigned trail)
{
    return std::endian::native == std::endian::little ? trail << 8 | lead : lead << 8 | trail;
}

// Pseudo code of the voiced pair that `mark` forms after the half-width kana `base`, or 0.
constexpr unsigned voicedCode(unsigned base, unsigned mark)
{
    if (base >= 0xCA && base <= 0xCE) {
        return mark == 0xDE ? base - 0xCA + 240 : base - 0xCA + 245;
    }
    if (mark == 0xDE) {
        if (base == 0xB3) {
            return 224;
        }
        if (base >= 0xB6 && base <= 0xC4) {
            return base - 0xB6 + 225;
        }
    }
    return 0;
}

// ---- The block loops ---------------------------------------------------------------------------

// Cells that no double-byte character uses, as their trail (or lead) byte would be 0..8: rows 0..7
// count single bytes in eight copies (so that repeats of one byte close together, as in markup, do
// not wait on each other's increments), row 8 takes the spare counts of the block loops and is
// never read.
constexpr std::size_t kSingleCopies = 8;
constexpr unsigned kSpareRow = kSingleCopies * 256;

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
// odd bits of the cleared ones.
KAZOEMI_ALWAYS_INLINE BlockChars charsOf(std::uint64_t lead)
{
    const std::uint64_t runStarts = lead & ~(lead << 1);
    const std::uint64_t evenRuns = (lead + (runStarts & kOddBits)) & lead;
    const std::uint64_t oddRuns = lead & ~evenRuns;
    const std::uint64_t doubleStarts = (evenRuns & ~kOddBits) | (oddRuns & kOddBits);
    const std::uint64_t starts = ~(doubleStarts << 1);
    return {doubleStarts, starts & ~lead, starts, static_cast<std::ptrdiff_t>(doubleStarts >> 63)};
}

// True when a lead byte of the block has a second byte that cannot be a trail byte. Without
// branches on the way: whether the block ends inside a character is anybody's guess.
KAZOEMI_ALWAYS_INLINE bool hasBrokenPair(const BlockChars& chars, std::uint64_t badTrail, const unsigned char* p)
{
    const auto badAfter = static_cast<std::uint64_t>(!isTrailByte(p[kBlockBytes]));
    return (((chars.doubleStarts << 1) & badTrail) | (static_cast<std::uint64_t>(chars.carry) & badAfter)) != 0;
}

// Pairs the marks of the block with the kana before them: the pair is counted and takes back the
// kana's own count, and the mark is dropped from the returned single-byte characters.
KAZOEMI_ALWAYS_INLINE std::uint64_t pairMarks(std::uint32_t* cells, const unsigned char* p, std::uint64_t marks,
                                              const BlockChars& chars, unsigned prevKana)
{
    std::uint64_t singles = chars.singles;
    for (; marks != 0; marks &= marks - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(marks));
        // The character before the mark: the kana carried in from before the block, else the byte
        // before the mark when that byte is a character of its own.
        const unsigned before = i == 0 ? prevKana : ((chars.starts >> (i - 1)) & 1) != 0 ? p[i - 1] : 0;
        const unsigned pair = before != 0 ? voicedCode(before, p[i]) : 0;
        if (pair != 0) {
            --cells[before];
            ++cells[pair];
            singles &= ~(std::uint64_t{1} << i);
        }
    }
    return singles;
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

// What the block loop works on: the counter's cells and the kana carried from one block to the
// next.
struct BlockState {
    std::uint32_t* cells;
    unsigned prevKana;
};

using BlockLoop = const unsigned char* (*)(BlockState&, const unsigned char*, const unsigned char*);

// A block loop counts 64-byte blocks from `p` while more than 65 bytes are left before `end` (the
// trail byte of the block's last character may be the byte after it). It stops at a block with a
// broken double-byte sequence, whose log line needs the count of line feeds before it: the caller
// decodes that block the plain way. Returns where it stopped, always a character start.
//
// The portable one: SSE2 (or plain code) for the masks, then a loop over the bits of the lead
// bytes and one over those of the single bytes.
const unsigned char* countBlocksPortable(BlockState& state, const unsigned char* p, const unsigned char* end)
{
    std::uint32_t* const cells = state.cells;
    unsigned prevKana = state.prevKana;
    while (end - p > kBlockBytes + 1) {
        // Far enough ahead that the block is in cache when its turn comes.
        __builtin_prefetch(p + 1024);
        const Block block = loadBlock(p);
        if (highBits(block) == 0) {
            countAsciiBlock(cells, p);
            prevKana = 0;
            p += kBlockBytes;
            continue;
        }
        const BlockMasks masks = classMasks(block);
        const BlockChars chars = charsOf(masks.lead);
        if (hasBrokenPair(chars, masks.badTrail, p)) {
            break;
        }
        const std::uint64_t singles = pairMarks(cells, p, chars.starts & masks.mark, chars, prevKana);
        forEachBit(chars.doubleStarts, [&](unsigned i, unsigned k) {
            ++cells[i < kBlockBytes ? loadKey(p + i) : kSpareRow + k];
        });
        forEachBit(singles, [&](unsigned i, unsigned k) {
            ++cells[i < kBlockBytes ? k * 256 + p[i] : kSpareRow + k];
        });
        prevKana = kanaAtEnd(chars, p);
        p += kBlockBytes + chars.carry;
    }
    state.prevKana = prevKana;
    return p;
}

#if KAZOEMI_BLOCK_DISPATCH

// The cell numbers the vector block loops make, counted a batch of blocks at a time. Read right
// after the vector stores that wrote them, they would wait for those stores to complete, so each
// batch is counted while the next one is made; and one counting loop per batch rather than per
// block is one mispredicted loop end less. The counting goes in rounds of eight: a round that runs
// past the last number counts spare cells instead.
class KeyBatches {
public:
    // Where the current block's cell numbers go.
    KAZOEMI_ALWAYS_INLINE std::uint16_t* out() { return m_keys[m_filling] + m_filled; }
    // The block's numbers end before `next`.
    KAZOEMI_ALWAYS_INLINE void endBlock(std::uint32_t* cells, const std::uint16_t* next)
    {
        m_filled = static_cast<unsigned>(next - m_keys[m_filling]);
        if (++m_blocks == kBatchBlocks) {
            endBatch(cells);
        }
    }
    // Counts every number still waiting.
    KAZOEMI_ALWAYS_INLINE void finish(std::uint32_t* cells)
    {
        endBatch(cells);
        countPending(cells);
    }

private:
    static constexpr unsigned kBatchBlocks = 4;
    static constexpr std::uint16_t kSpareKeys[8] = {kSpareRow,     kSpareRow + 1, kSpareRow + 2, kSpareRow + 3,
                                                    kSpareRow + 4, kSpareRow + 5, kSpareRow + 6, kSpareRow + 7};

    KAZOEMI_ALWAYS_INLINE void countPending(std::uint32_t* cells)
    {
        const std::uint16_t* k = m_keys[m_filling ^ 1];
        for (const std::uint16_t* const stop = k + m_pending; k < stop; k += 8) {
            for (std::size_t c = 0; c < 8; ++c) {
                ++cells[k[c]];
            }
        }
        m_pending = 0;
    }
    KAZOEMI_ALWAYS_INLINE void endBatch(std::uint32_t* cells)
    {
        countPending(cells);
        std::memcpy(m_keys[m_filling] + m_filled, kSpareKeys, sizeof kSpareKeys);
        m_pending = m_filled;
        m_filling ^= 1;
        m_filled = 0;
        m_blocks = 0;
    }

    // A block adds at most 64 numbers; the last round of a batch reads up to 8 past them.
    alignas(64) std::uint16_t m_keys[2][kBatchBlocks * kBlockBytes + 8];
    unsigned m_filling = 0;  // m_keys[m_filling] takes the numbers of the current batch
    unsigned m_filled = 0;   // how many it has
    unsigned m_blocks = 0;   // blocks in the current batch
    unsigned m_pending = 0;  // numbers of the previous batch still to count, in m_keys[m_filling ^ 1]
};

#define KAZOEMI_TARGET_AVX2 __attribute__((target("avx2,popcnt,bmi,bmi2")))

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

// With AVX2 the characters' cell numbers are made sixteen byte positions at a time and packed
// together eight at a time with a byte shuffle from a table; the counting loop is then a load and
// an increment per character, as with AVX-512.
KAZOEMI_TARGET_AVX2 const unsigned char* countBlocksBmi2(BlockState& state, const unsigned char* p,
                                                        const unsigned char* end)
{
    std::uint32_t* const cells = state.cells;
    unsigned prevKana = state.prevKana;
    const __m256i markBits = _mm256_set1_epi8(static_cast<char>(0xFE));
    const __m256i markValue = _mm256_set1_epi8(static_cast<char>(0xDE));
    // The kana at position 63 pairs in the next block: no offset there.
    const __m256i notLast = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0);
    const __m256i copyOfPosition = _mm256_setr_epi16(0x000, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700,
                                                     0x000, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700);
    const __m256i laneBits = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192,
                                               16384, static_cast<short>(0x8000));
    KeyBatches batches;

    while (end - p > kBlockBytes + 1) {
        __builtin_prefetch(p + 1024);  // see countBlocksPortable
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        if (bits64(v0, v1) == 0) {
            countAsciiBlock(cells, p);
            prevKana = 0;
            p += kBlockBytes;
            continue;
        }
        const BlockChars chars = charsOf(bits64(leadBytes(v0), leadBytes(v1)));
        if (hasBrokenPair(chars, bits64(badTrailBytes(v0), badTrailBytes(v1)), p)) {
            break;
        }

        // Voiced pairs, worked out for every block as with AVX-512: the pair is counted at the
        // kana's position under its pseudo code (the kana plus the offset), the mark not at all.
        const __m256i next0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i next1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
        const __m256i offset0 = pairOffsets(v0, next0);
        const __m256i offset1 = _mm256_and_si256(pairOffsets(v1, next1), notLast);
        const __m256i zero = _mm256_setzero_si256();
        const std::uint64_t bases =
            ~bits64(_mm256_cmpeq_epi8(offset0, zero), _mm256_cmpeq_epi8(offset1, zero)) & chars.singles;
        std::uint64_t counted = (chars.doubleStarts | chars.singles) & ~(bases << 1);
        const std::uint64_t markChars = bits64(_mm256_cmpeq_epi8(_mm256_and_si256(v0, markBits), markValue),
                                               _mm256_cmpeq_epi8(_mm256_and_si256(v1, markBits), markValue)) &
                                        chars.singles;
        if ((markChars & 1) != 0 && prevKana != 0) {
            if (const unsigned pair = voicedCode(prevKana, p[0]); pair != 0) {
                --cells[prevKana];
                ++cells[pair];
                counted &= ~std::uint64_t{1};
            }
        }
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
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g + 1))), 8);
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
        prevKana = kanaAtEnd(chars, p);
        p += kBlockBytes + chars.carry;
    }
    batches.finish(cells);
    state.prevKana = prevKana;
    return p;
}

#define KAZOEMI_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt,bmi,bmi2")))

// 32 bytes from `p`, one per 16-bit lane. (Loaded as a half of its own: GCC 12 warns about the
// intrinsics that take a half out of a 512-bit register.)
KAZOEMI_TARGET_AVX512 KAZOEMI_ALWAYS_INLINE __m512i widen(const unsigned char* p)
{
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// With AVX-512 the characters' cell numbers are made for the whole block at once (the two bytes of
// a double-byte character, a single byte with the number of its copy) and packed together, so the
// counting loop is a load and an increment per character.
KAZOEMI_TARGET_AVX512 const unsigned char* countBlocksAvx512(
    BlockState& state, const unsigned char* p, const unsigned char* end)
{
    std::uint32_t* const cells = state.cells;
    unsigned prevKana = state.prevKana;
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
    KeyBatches batches;

    while (end - p > kBlockBytes + 1) {
        __builtin_prefetch(p + 1024);  // see countBlocksPortable
        const __m512i v = _mm512_loadu_si512(p);
        if (_mm512_movepi8_mask(v) == 0) {
            countAsciiBlock(cells, p);
            prevKana = 0;
            p += kBlockBytes;
            continue;
        }
        const __m512i x = _mm512_xor_si512(v, flip);
        const std::uint64_t lead = _mm512_cmpgt_epi8_mask(x, leadLow) & _mm512_cmplt_epi8_mask(x, leadHigh);
        const std::uint64_t badTrail = _mm512_cmpgt_epu8_mask(_mm512_sub_epi8(v, trailBase), trailLast);
        const BlockChars chars = charsOf(lead);
        if (hasBrokenPair(chars, badTrail, p)) {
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
            const __m512i next = _mm512_loadu_si512(p + 1);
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
            if ((markChars & 1) != 0 && prevKana != 0) {
                if (const unsigned pair = voicedCode(prevKana, p[0]); pair != 0) {
                    --cells[prevKana];
                    ++cells[pair];
                    counted &= ~std::uint64_t{1};
                }
            }
        }

        // Cell numbers, 16 bits per byte position: lead byte and the byte after it for a
        // double-byte character, else the byte (or pseudo code) and its copy.
        const __m512i low0 = widen(p);
        const __m512i low1 = widen(p + 32);
        const __m512i high0 = _mm512_slli_epi16(widen(p + 1), 8);
        const __m512i high1 = _mm512_slli_epi16(widen(p + 33), 8);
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
        prevKana = kanaAtEnd(chars, p);
        p += kBlockBytes + chars.carry;
    }
    batches.finish(cells);
    state.prevKana = prevKana;
    return p;
}

// Asked once; the answers are constants from then on, read by any thread.
bool hasBmi2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
    }();
    return has;
}

bool hasAvx512()
{
    static const bool has = hasBmi2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi2");
    return has;
}

#endif

BlockLoop blockLoop(BlockLoopChoice choice)
{
    switch (choice) {
    case BlockLoopChoice::Fastest:
        return blockLoop(BlockLoopAvailable(BlockLoopChoice::Avx512)  ? BlockLoopChoice::Avx512
                         : BlockLoopAvailable(BlockLoopChoice::Bmi2) ? BlockLoopChoice::Bmi2
                                                                     : BlockLoopChoice::Portable);
#if KAZOEMI_BLOCK_DISPATCH
    case BlockLoopChoice::Bmi2:
        return hasBmi2() ? &countBlocksBmi2 : &countBlocksPortable;
    case BlockLoopChoice::Avx512:
        return hasAvx512() ? &countBlocksAvx512 : &countBlocksPortable;
#else
    case BlockLoopChoice::Bmi2:
    case BlockLoopChoice::Avx512:
#endif
    case BlockLoopChoice::Portable:
        break;
    }
    return &countBlocksPortable;
}

// ---- Taking the counts out ---------------------------------------------------------------------

// Catalogue index of the entry of lead * 256 + 0x40, less 0x40, for every lead byte: the entries
// of a double-byte group follow their codes without gaps.
const std::array<std::int32_t, 256>& leadBases()
{
    static const std::array<std::int32_t, 256> bases = [] {
        std::array<std::int32_t, 256> b{};
        for (unsigned lead = 0; lead < 256; ++lead) {
            b[lead] = isLeadByte(lead) ? CharCatalogue::IndexOf(lead << 8 | 0x40) - 0x40 : -1;
        }
        return b;
    }();
    return bases;
}

// The tally field each character adds to, worked out once from the class bits of the catalogue's
// fixed table (every CharCatalogue has the same; only the counts differ). Fields are numbered in
// the order of HalfWidthTally's ASCII fields and of FullWidthTally; kNoField for none.
using Field = std::uint8_t;
constexpr Field kNoField = 13;
constexpr Field hfSymbol = 0, hfSpace = 1, hfDigit = 2, hfUpper = 3, hfLower = 4;
constexpr Field ffSpace = 0, ffSymbol = 1, ffDigit = 2, ffUpper = 3, ffLower = 4, ffHiragana = 5, ffKatakana = 6,
                ffGreek = 7, ffCyrillic = 8, ffSpecial = 9, ffKanji1 = 10, ffKanji2 = 11, ffGaiji = 12;

struct TallyFields {
    std::array<std::uint8_t, 128> ascii{};              // by code
    std::array<std::uint8_t, kCatalogueSize> full{};    // by catalogue index
};

const TallyFields& tallyFields()
{
    static const TallyFields fields = [] {
        TallyFields f;
        const auto catalogue = std::make_unique<CharCatalogue>();
        f.ascii.fill(kNoField);
        for (unsigned code = 0x20; code <= 0x7E; ++code) {
            const CharClass c = catalogue->EntryOf(code)->classes;
            f.ascii[code] = (c & ccUpper)   ? hfUpper
                            : (c & ccLower) ? hfLower
                            : (c & ccDigit) ? hfDigit
                            : (c & ccSpace) ? hfSpace
                            : (c & ccSymbol) ? hfSymbol
                                             : kNoField;
        }
        for (std::size_t i = 0; i < kCatalogueSize; ++i) {
            const CharClass c = catalogue->entries()[i].classes;
            f.full[i] = (c & ccKanji1)      ? ffKanji1
                        : (c & ccKanji2)    ? ffKanji2
                        : (c & ccHiragana)  ? ffHiragana
                        : (c & ccKatakana)  ? ffKatakana
                        : (c & ccUpper)     ? ffUpper
                        : (c & ccLower)     ? ffLower
                        : (c & ccDigit)     ? ffDigit
                        : (c & ccFullSpace) ? ffSpace
                        : (c & ccSymbol)    ? ffSymbol
                        : (c & ccGreek)     ? ffGreek
                        : (c & ccCyrillic)  ? ffCyrillic
                        : (c & ccSpecial)   ? ffSpecial
                        : (c & ccGaiji)     ? ffGaiji
                                            : kNoField;
        }
        return f;
    }();
    return fields;
}

// The lead byte of bit k of usedLeads.
constexpr unsigned leadOfBit(unsigned k)
{
    return k < 32 ? 0x80 + k : 0xE0 + k - 32;
}

// Bit k set when the count of lead byte leadOfBit(k) with this trail byte is not zero. Leads 0x80
// and 0xFD..0xFF are never counted, so their cells are zero.
template <typename Cell>
std::uint64_t usedLeads(const Cell* table, unsigned trail)
{
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 4) {
        // The cells of one trail byte lie next to each other: four compared at a time.
        const Cell* row = table + (trail << 8);
        std::uint64_t mask = 0;
        for (unsigned k = 0; k < 16; ++k) {
            const unsigned lead = k < 8 ? 0x80 + 4 * k : 0xE0 + 4 * (k - 8);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + lead));
            const int zero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_setzero_si128())));
            mask |= static_cast<std::uint64_t>(~zero & 0xF) << (4 * k);
        }
        return mask;
    }
    if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 8) {
        // Two at a time: each 64-bit cell is zero when both of its halves are.
        const Cell* row = table + (trail << 8);
        std::uint64_t mask = 0;
        for (unsigned k = 0; k < 32; ++k) {
            const unsigned lead = k < 16 ? 0x80 + 2 * k : 0xE0 + 2 * (k - 16);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + lead));
            const __m128i halves = _mm_or_si128(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
            const int zero = _mm_movemask_pd(_mm_castsi128_pd(_mm_cmpeq_epi32(halves, _mm_setzero_si128())));
            mask |= static_cast<std::uint64_t>(~zero & 0x3) << (2 * k);
        }
        return mask;
    }
#endif
    std::uint64_t mask = 0;
    for (unsigned k = 0; k < 64; ++k) {
        mask |= static_cast<std::uint64_t>(table[pairKey(leadOfBit(k), trail)] != 0) << k;
    }
    return mask;
}

// Appends the double-byte characters with a count in `table` (laid out by pairKey) to `entries`
// and clears their cells.
template <typename Cell>
void takeDoubleBytes(Cell* table, std::vector<FileCounts::Entry>& entries)
{
    const std::array<std::int32_t, 256>& bases = leadBases();
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        for (std::uint64_t used = usedLeads(table, trail); used != 0; used &= used - 1) {
            const unsigned lead = leadOfBit(static_cast<unsigned>(std::countr_zero(used)));
            Cell& cell = table[pairKey(lead, trail)];
            entries.push_back({bases[lead] + static_cast<std::int32_t>(trail), static_cast<std::int64_t>(cell)});
            cell = 0;
        }
    }
}

class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : m_fd(fd) {}
    ~FdSource() override { ::close(m_fd); }
    FdSource(const FdSource&) = delete;
    FdSource& operator=(const FdSource&) = delete;

    std::size_t read(char* dst, std::size_t capacity) override
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, dst, capacity);
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                throw SystemError(SystemErrorText(errno));
            }
        }
    }

private:
    int m_fd;
};

class PosixFileOpener : public FileOpener {
public:
    std::unique_ptr<ByteSource> open(const std::string& path) override
    {
        // O_NONBLOCK so that opening a FIFO with no writer returns at once instead of waiting;
        // anything but a regular file is then turned away before a byte is read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return nullptr;
        }
        auto source = std::make_unique<FdSource>(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            return nullptr;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        return source;
    }
};

// Fills `buffer` as far as the source allows; fewer bytes only at the end of the file.
std::size_t readFull(ByteSource& source, char* buffer, std::size_t capacity)
{
    std::size_t filled = 0;
    while (filled < capacity) {
        const std::size_t n = source.read(buffer + filled, capacity - filled);
        if (n == 0) {
            break;
        }
        filled += n;
    }
    return filled;
}

const std::string& errorPrefix()
{
    static const std::string text = Utf8ToSjis("エラー  ==> ");
    return text;
}

}  // namespace

FileOpener& DefaultFileOpener()
{
    static PosixFileOpener opener;
    return opener;
}

bool LooksLikeText(std::string_view bytes)
{
    const std::size_t n = std::min(bytes.size(), kTextCheckBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b <= 0x06 || (b >= 0x0E && b <= 0x1F)) {
            return false;
        }
    }
    return true;
}

void LogFileError(const LineSink& log, const std::string& message)
{
    log(errorPrefix() + message);
}


void FileCounts::AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const
{
    auto& entries = catalogue.entries();
    for (const Entry& e : m_entries) {
        entries[static_cast<std::size_t>(e.index)].count += e.count;
    }
    AddTallies(m_half, m_full, half, full);
}

bool BlockLoopAvailable(BlockLoopChoice loop)
{
    switch (loop) {
    case BlockLoopChoice::Fastest:
    case BlockLoopChoice::Portable:
        return true;
#if KAZOEMI_BLOCK_DISPATCH
    case BlockLoopChoice::Bmi2:
        return hasBmi2();
    case BlockLoopChoice::Avx512:
        return hasAvx512();
#else
    case BlockLoopChoice::Bmi2:
    case BlockLoopChoice::Avx512:
        return false;
#endif
    }
    return false;
}

ByteCounter::ByteCounter(std::size_t flushBytes, BlockLoopChoice loop)
    : m_cells(kCellCount, 0),
      m_flushBytes(std::clamp<std::size_t>(flushBytes, 1, kCounterFlushBytes)),
      m_loop(loop)
{
}

void ByteCounter::clearAll()
{
    std::fill(m_cells.begin(), m_cells.end(), std::uint32_t{0});
    std::fill(m_wide.begin(), m_wide.end(), std::uint64_t{0});
    m_dirty = false;
}

void ByteCounter::Begin()
{
    if (m_dirty) {
        // A file whose counts were never taken (its read failed half way): forget them all.
        clearAll();
    }
    m_sinceFlush = 0;
    m_invalid = 0;
    m_pendingLead = 0;
    m_prevKana = 0;
}

std::uint64_t ByteCounter::singleCount(unsigned code) const
{
    // Since the last move the copies hold at most kCounterFlushBytes in all and at least -1 (a
    // base kana counted before the move whose pair is completed after it), whatever each copy
    // holds on its own: the wrapping 32-bit sum, read as signed, is exact.
    std::uint32_t cells = 0;
    for (std::size_t copy = 0; copy < kSingleCopies; ++copy) {
        cells += m_cells[copy * 256 + code];
    }
    const auto recent = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(cells)));
    return (m_wide.empty() ? 0 : m_wide[code]) + recent;
}

std::int64_t ByteCounter::lineFeeds() const
{
    return static_cast<std::int64_t>(singleCount(0x0A));
}

void ByteCounter::logInvalid(const LineSink& log, int bytes)
{
    static const std::string text = Utf8ToSjis("不正な文字コード   Line ");
    m_invalid += bytes;
    LogFileError(log, text + std::to_string(lineFeeds() + 1));
}

void ByteCounter::flushCells()
{
    if (m_wide.empty()) {
        m_wide.assign(kCellCount, 0);
    }
    for (unsigned code = 0; code < 256; ++code) {
        m_wide[code] = singleCount(code);
    }
    std::fill_n(m_cells.begin(), kSpareRow + 256, std::uint32_t{0});
    // Only the cells of double-byte characters that were counted, found as when the counts are
    // taken: a move costs little however small the limit.
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        for (std::uint64_t used = usedLeads(m_cells.data(), trail); used != 0; used &= used - 1) {
            const unsigned key = pairKey(leadOfBit(static_cast<unsigned>(std::countr_zero(used))), trail);
            m_wide[key] += m_cells[key];
            m_cells[key] = 0;
        }
    }
    m_sinceFlush = 0;
}

void ByteCounter::Feed(const unsigned char* data, std::size_t size, const LineSink& log)
{
    m_dirty = true;
    while (size > 0) {
        const std::size_t span = std::min(size, m_flushBytes - m_sinceFlush);
        feedSpan(data, data + span, log);
        data += span;
        size -= span;
        m_sinceFlush += span;
        if (m_sinceFlush == m_flushBytes) {
            flushCells();
        }
    }
}

void ByteCounter::feedSpan(const unsigned char* p, const unsigned char* end, const LineSink& log)
{
    if (m_pendingLead != 0 && p < end) {
        // The lead byte that ended the previous piece takes the first byte of this one.
        const unsigned lead = m_pendingLead;
        const unsigned trail = *p++;
        m_pendingLead = 0;
        if (isTrailByte(trail)) {
            ++m_cells[pairKey(lead, trail)];
        } else {
            logInvalid(log, 2);
        }
        m_prevKana = 0;
    }
    const BlockLoop countBlocks = blockLoop(m_loop);
    while (end - p > kBlockBytes + 1) {
        BlockState state{m_cells.data(), m_prevKana};
        p = countBlocks(state, p, end);
        m_prevKana = state.prevKana;
        if (end - p > kBlockBytes + 1) {
            // The block loop stopped at a broken sequence.
            p = decodeBytes(p, p + kBlockBytes, end, log);
        }
    }
    decodeBytes(p, end, end, log);
}

// The plain walk, one character at a time, from `p` until `stop` is reached or passed; a lead byte
// just before `stop` takes its trail byte from beyond it, when the piece (ending at `end`) has it.
// Returns where the next character starts.
const unsigned char* ByteCounter::decodeBytes(const unsigned char* p, const unsigned char* stop,
                                              const unsigned char* end, const LineSink& log)
{
    std::uint32_t* const cells = m_cells.data();
    std::uint32_t* const singles = m_cells.data();  // the first copy
    unsigned prevKana = m_prevKana;
    while (p < stop) {
        const unsigned b = *p;
        if (b < 0x80) {
            // ASCII, control codes, NUL and DEL: each has its own slot; folding sorts them out.
            ++singles[b];
            prevKana = 0;
            ++p;
        } else if (isLeadByte(b)) {
            prevKana = 0;
            if (p + 1 == end) {
                m_pendingLead = b;
                ++p;
                break;
            }
            const unsigned trail = p[1];
            if (isTrailByte(trail)) {
                ++cells[pairKey(b, trail)];
            } else {
                // The second byte goes with the lead, even a line feed: it is not counted.
                logInvalid(log, 2);
            }
            p += 2;
        } else if (b >= 0xA1 && b <= 0xDD) {
            ++singles[b];
            prevKana = b;
            ++p;
        } else if (b == 0xDE || b == 0xDF) {
            const unsigned pair = prevKana != 0 ? voicedCode(prevKana, b) : 0;
            if (pair != 0) {
                // The base kana was counted on its own one step earlier; the pair replaces it.
                --cells[prevKana];
                ++cells[pair];
            } else {
                ++singles[b];
            }
            prevKana = 0;
            ++p;
        } else {
            // 0x80, 0xA0, 0xFD..0xFF: passed over, kept in slots nobody reads.
            ++singles[b];
            prevKana = 0;
            ++p;
        }
    }
    m_prevKana = prevKana;
    return p;
}

void ByteCounter::End(const LineSink& log)
{
    if (m_pendingLead != 0) {
        m_pendingLead = 0;
        logInvalid(log, 1);
    }
}

void ByteCounter::TakeCounts(FileCounts& counts)
{
    counts.m_half = HalfWidthTally{};
    counts.m_full = FullWidthTally{};
    counts.m_entries.clear();
    HalfWidthTally& half = counts.m_half;
    const TallyFields& fields = tallyFields();

    // After a file of more than kCounterFlushBytes everything is taken from the 64-bit totals.
    if (!m_wide.empty()) {
        flushCells();
    }
    std::array<std::int64_t, 256> single{};
    for (unsigned code = 0; code < 256; ++code) {
        single[code] = static_cast<std::int64_t>(singleCount(code));
    }
    std::fill_n(m_cells.begin(), kSpareRow + 256, std::uint32_t{0});
    if (!m_wide.empty()) {
        std::fill_n(m_wide.begin(), 256, std::uint64_t{0});
    }

    for (unsigned code = 0x01; code <= 0x1F; ++code) {
        half.control += single[code];
    }
    half.tab = single[0x09];
    half.lf = single[0x0A];
    half.cr = single[0x0D];
    std::array<std::int64_t, kNoField + 1> ascii{};
    for (unsigned code = 0x20; code <= 0x7E; ++code) {
        ascii[fields.ascii[code]] += single[code];
    }
    half.symbol = ascii[hfSymbol];
    half.space = ascii[hfSpace];
    half.digit = ascii[hfDigit];
    half.upper = ascii[hfUpper];
    half.lower = ascii[hfLower];
    for (unsigned code = 0xA1; code <= 0xDF; ++code) {
        half.kana += single[code];
    }
    for (unsigned code = 224; code <= 249; ++code) {
        // The base kana of a pair stays in the kana figure.
        half.kana += single[code];
        half.voiced += single[code];
    }
    half.invalid = m_invalid;

    // Single-byte entries: the tab, ASCII, kana and the voiced pairs.
    for (unsigned code = 0; code < 256; ++code) {
        const int index = single[code] != 0 ? CharCatalogue::IndexOf(code) : -1;
        if (index >= 0) {
            counts.m_entries.push_back({index, single[code]});
        }
    }
    const std::size_t firstDouble = counts.m_entries.size();
    if (m_wide.empty()) {
        takeDoubleBytes(m_cells.data(), counts.m_entries);
    } else {
        takeDoubleBytes(m_wide.data(), counts.m_entries);
    }
    // Four sets of sums, so that characters of one category in a row do not wait on each other.
    std::array<std::array<std::int64_t, kNoField + 1>, 4> sums{};
    for (std::size_t k = firstDouble; k < counts.m_entries.size(); ++k) {
        const FileCounts::Entry& e = counts.m_entries[k];
        sums[k & 3][fields.full[static_cast<std::size_t>(e.index)]] += e.count;
    }
    auto sum = [&](Field f) { return sums[0][f] + sums[1][f] + sums[2][f] + sums[3][f]; };
    FullWidthTally& full = counts.m_full;
    full.space = sum(ffSpace);
    full.symbol = sum(ffSymbol);
    full.digit = sum(ffDigit);
    full.upper = sum(ffUpper);
    full.lower = sum(ffLower);
    full.hiragana = sum(ffHiragana);
    full.katakana = sum(ffKatakana);
    full.greek = sum(ffGreek);
    full.cyrillic = sum(ffCyrillic);
    full.special = sum(ffSpecial);
    full.kanji1 = sum(ffKanji1);
    full.kanji2 = sum(ffKanji2);
    full.gaiji = sum(ffGaiji);
    m_dirty = false;
    Begin();
}

void ByteCounter::FoldInto(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full)
{
    TakeCounts(m_scratch);
    m_scratch.AddTo(catalogue, half, full);
}

void CountBuffer(std::string_view bytes, CharCatalogue& catalogue, HalfWidthTally& half,
                 FullWidthTally& full, const LineSink& log)
{
    ByteCounter counter;
    counter.Begin();
    counter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), log);
    counter.End(log);
    counter.FoldInto(catalogue, half, full);
}

FileScanner::FileScanner(CharCatalogue& catalogue, std::size_t chunkSize, FileOpener& opener)
    : m_catalogue(catalogue), m_opener(opener), m_buffer(std::max(chunkSize, kTextCheckBytes))
{
}

ScanResult FileScanner::ScanFile(const std::string& path, HalfWidthTally& half,
                                 FullWidthTally& full, const LineSink& log)
{
    const ScanResult result = readAndCount(path, log, nullptr);
    if (result.outcome == FileOutcome::Processed) {
        m_counter.FoldInto(m_catalogue, half, full);
    }
    return result;
}

void FileScanner::CountFile(const std::string& path, ScannedFile& out, const std::atomic<bool>* cancel)
{
    out.result = ScanResult{};
    out.log.clear();
    out.failure = nullptr;
    try {
        out.result = readAndCount(path, [&out](const std::string& line) { out.log.push_back(line); }, cancel);
        if (out.result.outcome == FileOutcome::Processed) {
            m_counter.TakeCounts(out.counts);
        }
    } catch (...) {
        // Whatever ScanFile would have thrown (a failed read, memory running out), for the thread
        // that takes the file to throw in its turn.
        out.failure = std::current_exception();
    }
}

ScanResult FileScanner::readAndCount(const std::string& path, const LineSink& log, const std::atomic<bool>* cancel)
{
    static const std::string openError = Utf8ToSjis("ファイルのオープンエラーです");
    static const std::string emptyError = Utf8ToSjis("ファイルが空です");
    static const std::string notTextError = Utf8ToSjis("テキストファイルではありません");

    std::unique_ptr<ByteSource> source = m_opener.open(path);
    if (!source) {
        LogFileError(log, openError);
        return {FileOutcome::OpenFailed, 0};
    }

    // The first chunk holds at least the bytes the text check looks at (or the whole file).
    std::size_t filled = readFull(*source, m_buffer.data(), m_buffer.size());
    if (filled == 0) {
        LogFileError(log, emptyError);
        return {FileOutcome::EmptyFile, 0};
    }
    if (!LooksLikeText(std::string_view(m_buffer.data(), filled))) {
        LogFileError(log, notTextError);
        return {FileOutcome::NotText, 0};
    }

    // Counts reach the catalogue and the tallies only after the last chunk: when a read fails half
    // way (SystemError), nothing of this file has been counted. The next scan starts afresh.
    m_counter.Begin();
    std::int64_t size = 0;
    while (filled > 0) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            // Nobody will take this file: stop reading it.
            return {FileOutcome::OpenFailed, 0};
        }
        size += static_cast<std::int64_t>(filled);
        m_counter.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled, log);
        filled = readFull(*source, m_buffer.data(), m_buffer.size());
    }
    m_counter.End(log);
    return {FileOutcome::Processed, size};
}

}  // namespace kazoemi
