// SPDX-License-Identifier: MIT
#pragma once
// The counter's table of cells: where each count lives, and how a file's counts are found in it
// again. Internal to the engine: ByteCounter and its block loops share it.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/filecounts.h"

namespace kazoemi::detail {

// One cell for every 16-bit number.
constexpr std::size_t kCellCount = 0x10000;

// The cell of a double-byte character: its two bytes as one number in the machine's byte order,
// so that counting it takes one 16-bit load. Never in the first rows, which count single bytes: no
// lead or trail byte is below 0x40.
constexpr unsigned pairKey(unsigned lead, unsigned trail)
{
    return std::endian::native == std::endian::little ? trail << 8 | lead : lead << 8 | trail;
}

// Cells that no double-byte character uses, as their trail (or lead) byte would be 0..8: rows 0..7
// count single bytes in eight copies (so that repeats of one byte close together, as in markup, do
// not wait on each other's increments), row 8 takes the spare counts of the block loops and is
// never read.
constexpr std::size_t kSingleCopies = 8;
constexpr unsigned kSpareRow = kSingleCopies * 256;

// The lead byte of bit k of usedLeads.
constexpr unsigned leadOfBit(unsigned k)
{
    return k < 32 ? 0x80 + k : 0xE0 + k - 32;
}

// Bit k set when the count of lead byte leadOfBit(k) with this trail byte is not zero, in a table
// of 32-bit cells or of the 64-bit totals laid out the same way. Leads 0x80 and 0xFD..0xFF are
// never counted, so their cells are zero.
std::uint64_t usedLeads(const std::uint32_t* table, unsigned trail);
std::uint64_t usedLeads(const std::uint64_t* table, unsigned trail);

// Appends the double-byte characters with a count in `table` (laid out by pairKey) to `entries`
// and clears their cells.
void takeDoubleBytes(std::uint32_t* table, std::vector<FileCounts::Entry>& entries);
void takeDoubleBytes(std::uint64_t* table, std::vector<FileCounts::Entry>& entries);

// The tally field each character adds to, worked out once from the class bits of the catalogue's
// fixed table (every CharCatalogue has the same; only the counts differ). Fields are numbered in
// the order of HalfWidthTally's ASCII fields and of FullWidthTally; kNoField for none.
using Field = std::uint8_t;
constexpr Field kNoField = 13;
constexpr Field hfSymbol = 0, hfSpace = 1, hfDigit = 2, hfUpper = 3, hfLower = 4;
constexpr Field ffSpace = 0, ffSymbol = 1, ffDigit = 2, ffUpper = 3, ffLower = 4, ffHiragana = 5, ffKatakana = 6,
                ffGreek = 7, ffCyrillic = 8, ffSpecial = 9, ffKanji1 = 10, ffKanji2 = 11, ffGaiji = 12;

struct TallyFields {
    std::array<std::uint8_t, 128> ascii{};            // by code
    std::array<std::uint8_t, kCatalogueSize> full{};  // by catalogue index
};

const TallyFields& tallyFields();

}  // namespace kazoemi::detail
