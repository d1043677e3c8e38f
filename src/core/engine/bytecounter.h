// SPDX-License-Identifier: MIT
#pragma once
// Decoding the bytes of one file as Shift-JIS and counting every character.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/blockloopchoice.h"
#include "engine/charcatalogue.h"
#include "engine/filecounts.h"
#include "engine/linesink.h"
#include "engine/tallies.h"

namespace kazoemi {

// The counter keeps its counts in 32-bit cells and moves them into 64-bit totals at the latest
// after this many bytes of one file, so that no cell can overflow, whatever the file's size.
inline constexpr std::size_t kCounterFlushBytes = 0x7FFFFFFF;

// Counts the bytes of one file, fed in pieces, into per-code counts of its own; TakeCounts() or
// FoldInto() then hands them on. Reused from file to file without allocating; about 260 KiB (and
// 512 KiB more once a single file passes 2 GiB). One counter serves one file at a time on one
// thread; separate counters may run on separate threads.
//
// The decoding is the byte-by-byte walk of the file, done 64 bytes at a time where it can be: a
// block without a byte above 0x7F is a plain byte count, and in a block with double-byte
// characters the positions of the lead bytes are found from bit masks of the whole block, so the
// loop runs once per character instead of branching on the class of every byte.
class ByteCounter {
public:
    // `flushBytes` (at least 1, at most kCounterFlushBytes) bounds the bytes counted between two
    // moves of the 32-bit cells; tests pass a small value to reach that edge without gigabytes.
    // `loop` picks the block loop; one the processor lacks falls back to the portable one.
    explicit ByteCounter(std::size_t flushBytes = kCounterFlushBytes,
                         BlockLoopChoice loop = BlockLoopChoice::Fastest);

    // Starts a new file: forgets all counts and the decoding state.
    void Begin();
    // Decodes the next piece of the file. Broken double-byte sequences are logged as they are met.
    void Feed(const unsigned char* data, std::size_t size, const LineSink& log);
    // The file has ended: a lead byte still waiting for its trail byte is broken.
    void End(const LineSink& log);
    // Moves this file's counts into `counts` (replacing what it held; its memory is reused) and
    // clears them here. Touches no catalogue: the categories of the tallies follow the class bits
    // of the catalogue's fixed table.
    void TakeCounts(FileCounts& counts);
    // Adds this file's counts to the catalogue and to `half` and `full`, then clears them.
    void FoldInto(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full);

    // Line feeds decoded so far in this file; the current line number is this plus one.
    std::int64_t lineFeeds() const;

    // Adds `n` to the count of the CP932 code `code`: a single byte as the scan counts it (0x00 to
    // 0xFF), the pseudo code of a voiced pair (224 to 249), or a double-byte code. For characters
    // decoded from other encodings and counted elsewhere; they reach the catalogue and the tallies
    // as decoded ones do. `n` may be below zero for a half-width kana whose pair took it back.
    void AddCount(unsigned code, std::int64_t n);

private:
    void feedSpan(const unsigned char* p, const unsigned char* end, const LineSink& log);
    const unsigned char* decodeBytes(const unsigned char* p, const unsigned char* stop,
                                     const unsigned char* end, const LineSink& log);
    // The count of a single-byte code so far: the 64-bit total plus what the cells hold.
    std::uint64_t singleCount(unsigned code) const;
    void flushCells();
    void clearAll();
    void logInvalid(const LineSink& log, int bytes);

    // Counts keyed by the two bytes of a double-byte character as one 16-bit number in the
    // machine's byte order, so that a character's cell is one plain 16-bit load away. The first
    // rows, which no character uses (a byte 0..8 as trail or lead byte), hold single bytes by
    // value in eight copies (rows 0..7; row 0 also the voiced pairs at their pseudo codes 224..249
    // and the base kana that a pair takes back) and spare counts (row 8). A copy may wrap below
    // zero for a while; only the sum of the eight is read. (The layout: celltable.h.)
    std::vector<std::uint32_t> m_cells;
    // 64-bit totals the cells are moved into, laid out as m_cells; allocated only for files of
    // more than kCounterFlushBytes bytes.
    std::vector<std::uint64_t> m_wide;
    FileCounts m_scratch;  // FoldInto's counts, kept for their memory
    std::size_t m_flushBytes;
    std::size_t m_sinceFlush = 0;  // bytes fed since the cells were last moved
    BlockLoopChoice m_loop;
    bool m_dirty = false;  // counts were made that have not been taken
    std::int64_t m_invalid = 0;
    unsigned m_pendingLead = 0;  // a lead byte that ended the previous piece
    unsigned m_prevKana = 0;     // the half-width kana decoded just before, or 0
};

// Decodes one whole in-memory file (all of `bytes`), as a scan of a file with that content would.
void CountBuffer(std::string_view bytes, CharCatalogue& catalogue, HalfWidthTally& half,
                 FullWidthTally& full, const LineSink& log);

}  // namespace kazoemi
