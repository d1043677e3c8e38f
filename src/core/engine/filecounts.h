// SPDX-License-Identifier: MIT
#pragma once
// What one file adds to the catalogue and to the tallies.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/ngramcounter.h"
#include "engine/tallies.h"

namespace kazoemi {

// What one file adds to the catalogue and to the tallies, taken out of a ByteCounter. Lets a file
// be counted on one thread and its counts be added to the catalogue on another. A few kilobytes:
// one record per distinct character of the file.
class FileCounts {
public:
    // Adds the counts to the catalogue's entries (the characters CP932 cannot hold to their own
    // entries) and the file's tallies to `half` and `full`.
    void AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const;

    // Adds the counts of another part of the same file: as if one counter had counted both.
    void Add(const FileCounts& other);

    const HalfWidthTally& half() const { return m_half; }
    const FullWidthTally& full() const { return m_full; }

    // What reading a file in another encoding adds to the counts taken from the ByteCounter: the
    // bytes of ill-formed input, and the characters CP932 cannot hold by code point.
    void AddDecoded(std::int64_t invalidBytes, const std::unordered_map<char32_t, std::int64_t>& outside);
    // More characters CP932 cannot hold, by code point (the gaiji a file's markup names).
    void AddOutside(const std::unordered_map<char32_t, std::int64_t>& outside);
    // The characters CP932 cannot hold, by code point, and how many there are in all.
    const std::vector<std::pair<char32_t, std::int64_t>>& outside() const { return m_outside; }
    std::int64_t outsideTotal() const;

    // The file's n-grams, when the survey counts them (see NgramCounter); the catalogue has no
    // place for them, so AddTo leaves them to the caller.
    NgramCounts ngrams;

    struct Entry {
        std::int32_t index;  // into CharCatalogue::entries()
        std::int64_t count;
    };

private:
    friend class ByteCounter;
    friend class CountSheet;
    HalfWidthTally m_half;
    FullWidthTally m_full;
    std::vector<Entry> m_entries;
    std::vector<std::pair<char32_t, std::int64_t>> m_outside;
};

// The counts of many files for the catalogue, summed on one thread, so that the threads of a run
// each fold the files they counted into a sheet of their own and the catalogue takes the sheets
// once, at the end, rather than every file on the run's thread. Sums are commutative: the
// catalogue ends as if it had taken the files one by one, in any order.
class CountSheet {
public:
    // The file's counts, and one document for each character it holds.
    void Add(const FileCounts& file);
    // Adds another sheet (of the same run).
    void Add(const CountSheet& other);
    // Takes back what Add(file) added (a file read ahead that the run never took).
    void Remove(const FileCounts& file);
    // Adds the sheet to the catalogue's entries. A sum past the 64-bit range throws
    // CountOverflowError before anything is added.
    void AddTo(CharCatalogue& catalogue) const;

private:
    struct Cell {
        std::int64_t count = 0;
        std::int64_t docs = 0;
    };
    std::vector<Cell> m_cells;  // by catalogue index, made at the first file
    std::unordered_map<char32_t, Cell> m_outside;
};

}  // namespace kazoemi
