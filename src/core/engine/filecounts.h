#pragma once
// What one file adds to the catalogue and to the tallies.
#include <cstdint>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/tallies.h"

namespace kazoemi {

// What one file adds to the catalogue and to the tallies, taken out of a ByteCounter. Lets a file
// be counted on one thread and its counts be added to the catalogue on another. A few kilobytes:
// one record per distinct character of the file.
class FileCounts {
public:
    // Adds the counts to the catalogue's entries and the file's tallies to `half` and `full`.
    void AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const;

    const HalfWidthTally& half() const { return m_half; }
    const FullWidthTally& full() const { return m_full; }

    struct Entry {
        std::int32_t index;  // into CharCatalogue::entries()
        std::int64_t count;
    };

private:
    friend class ByteCounter;
    HalfWidthTally m_half;
    FullWidthTally m_full;
    std::vector<Entry> m_entries;
};

}  // namespace kazoemi
