#include "engine/filecounts.h"

namespace kazoemi {

void FileCounts::AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const
{
    auto& entries = catalogue.entries();
    // The file is one document for each character it holds: one step per distinct character,
    // which is how the counts are kept here anyway.
    for (const Entry& e : m_entries) {
        CharEntry& entry = entries[static_cast<std::size_t>(e.index)];
        entry.count += e.count;
        entry.docs += e.count > 0 ? 1 : 0;
    }
    for (const auto& [codePoint, count] : m_outside) {
        CharEntry& entry = catalogue.OutsideEntry(codePoint);
        entry.count += count;
        entry.docs += count > 0 ? 1 : 0;
    }
    AddTallies(m_half, m_full, half, full);
}

void FileCounts::AddDecoded(std::int64_t invalidBytes, const std::unordered_map<char32_t, std::int64_t>& outside)
{
    m_half.invalid += invalidBytes;
    m_outside.assign(outside.begin(), outside.end());
}

std::int64_t FileCounts::outsideTotal() const
{
    std::int64_t total = 0;
    for (const auto& [codePoint, count] : m_outside) {
        total += count;
    }
    return total;
}

}  // namespace kazoemi
