#include "engine/filecounts.h"

namespace kazoemi {

void FileCounts::AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const
{
    auto& entries = catalogue.entries();
    for (const Entry& e : m_entries) {
        entries[static_cast<std::size_t>(e.index)].count += e.count;
    }
    for (const auto& [codePoint, count] : m_outside) {
        catalogue.OutsideEntry(codePoint).count += count;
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
