// SPDX-License-Identifier: MIT
#include "engine/celltable.h"

#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/sjisbytes.h"

namespace kazoemi::detail {
namespace {

// Catalogue index of the entry of lead * 256 + 0x40, less 0x40, for every lead byte: the entries
// of a double-byte group follow their codes without gaps.
const std::array<std::int32_t, 256>& leadBases()
{
    // A function-local static, so the lambda runs once, on the first call, and later calls only
    // return the finished array.
    static const std::array<std::int32_t, 256> bases = [] {
        std::array<std::int32_t, 256> b{};
        for (unsigned lead = 0; lead < 256; ++lead) {
            // The first two groups of bytes show the rule: 0x8140 has index 185, so lead 0x81 gets
            // 185 - 64 = 121 and trail 0x41 then gives 121 + 65 = 186. The -1 of other bytes is no
            // usable base.
            b[lead] = isLeadByte(lead) ? CharCatalogue::IndexOf(lead << 8 | 0x40) - 0x40 : -1;
        }
        return b;
    }();
    return bases;
}

template <typename Cell>
std::uint64_t usedLeadsOf(const Cell* table, unsigned trail)
{
#if defined(__SSE2__)
    // Only in little-endian order does pairKey put the leads of one trail byte side by side, so
    // the other byte order must take the plain loop at the end.
    if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 4) {
        // The cells of one trail byte lie next to each other: four compared at a time.
        const Cell* row = table + (trail << 8);
        std::uint64_t mask = 0;
        for (unsigned k = 0; k < 16; ++k) {
            // The blocks start at 0x80..0x9C and then 0xE0..0xFC, matching leadOfBit: block k = 8
            // starts at lead 0xE0 and fills bits 32..35.
            const unsigned lead = k < 8 ? 0x80 + 4 * k : 0xE0 + 4 * (k - 8);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + lead));
            const int zero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_setzero_si128())));
            // The comparison marks the zero cells, so its four bits are inverted to mark the used
            // ones.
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
            // Swapping the halves and OR-ing puts low | high in both. Without this a count of 5,
            // whose high half is zero, would look empty, because movemask_pd reads only the top
            // bit of each 64-bit lane.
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

template <typename Cell>
void takeDoubleBytesOf(Cell* table, std::vector<FileCounts::Entry>& entries)
{
    const std::array<std::int32_t, 256>& bases = leadBases();
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        // `used` is a snapshot of the row, so clearing cells inside the loop does not disturb it;
        // `used & (used - 1)` drops the lowest set bit. Entries come out by trail byte and then by
        // lead, not in catalogue order.
        for (std::uint64_t used = usedLeadsOf(table, trail); used != 0; used &= used - 1) {
            const unsigned lead = leadOfBit(static_cast<unsigned>(std::countr_zero(used)));
            Cell& cell = table[pairKey(lead, trail)];
            entries.push_back({bases[lead] + static_cast<std::int32_t>(trail), static_cast<std::int64_t>(cell)});
            // Clearing just the cells found leaves the double-byte part empty for the next use
            // without wiping the whole table.
            cell = 0;
        }
    }
}

}  // namespace

std::uint64_t usedLeads(const std::uint32_t* table, unsigned trail)
{
    return usedLeadsOf(table, trail);
}

std::uint64_t usedLeads(const std::uint64_t* table, unsigned trail)
{
    return usedLeadsOf(table, trail);
}

void takeDoubleBytes(std::uint32_t* table, std::vector<FileCounts::Entry>& entries)
{
    takeDoubleBytesOf(table, entries);
}

void takeDoubleBytes(std::uint64_t* table, std::vector<FileCounts::Entry>& entries)
{
    takeDoubleBytesOf(table, entries);
}

const TallyFields& tallyFields()
{
    static const TallyFields fields = [] {
        TallyFields f;
        // The catalogue is about half a megabyte, so it is built on the heap rather than the
        // stack, and it is dropped once the fields are copied out.
        const auto catalogue = std::make_unique<CharCatalogue>();
        f.ascii.fill(kNoField);
        for (unsigned code = 0x20; code <= 0x7E; ++code) {
            // The ASCII group covers exactly 0x20..0x7E, so EntryOf cannot return nullptr here.
            const CharClass c = catalogue->EntryOf(code)->classes;
            f.ascii[code] = (c & ccUpper)   ? hfUpper
                            : (c & ccLower) ? hfLower
                            : (c & ccDigit) ? hfDigit
                            : (c & ccSpace) ? hfSpace
                            : (c & ccSymbol) ? hfSymbol
                                             : kNoField;
        }
        // Indices below 185 are single-byte entries and go through the same tests: 'A' at index 34
        // gets ffUpper. A field from `full` therefore does not show by itself that the character
        // is double-byte. Codes with no class beyond ccFull, such as 0x8259, end at kNoField.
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

}  // namespace kazoemi::detail
