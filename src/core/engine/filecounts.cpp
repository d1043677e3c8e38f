#include "engine/filecounts.h"

namespace kazoemi {

void FileCounts::AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const
{
    auto& entries = catalogue.entries();
    for (const Entry& e : m_entries) {
        entries[static_cast<std::size_t>(e.index)].count += e.count;
    }
    AddTallies(m_half, m_full, half, full);
}

}  // namespace kazoemi
