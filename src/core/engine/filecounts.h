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
    HalfWidthTally m_half;
    FullWidthTally m_full;
    std::vector<Entry> m_entries;
    std::vector<std::pair<char32_t, std::int64_t>> m_outside;
};

}  // namespace kazoemi
