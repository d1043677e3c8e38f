// SPDX-License-Identifier: MIT
#include "engine/filecounts.h"

#include <algorithm>

namespace kazoemi {

// Carries the counts of files into the catalogue, either one file at a time or summed in a
// CountSheet first. Both ways into the catalogue run twice over the records: the first pass only
// tests the sums and may throw, the second writes. The parts of one file must be joined with
// FileCounts::Add before they go on, because each FileCounts taken counts as one document for
// every character it holds.
void FileCounts::AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const
{
    auto& entries = catalogue.entries();
    // The file is one document for each character it holds: one step per distinct character,
    // which is how the counts are kept here anyway.
    // A sum past the 64-bit range throws before anything is added, so the catalogue never holds
    // a part of the file.
    HalfWidthTally newHalf = half;
    // The tallies are summed in copies, so a throw here or in the checks below leaves the caller's
    // `half` and `full` as they were.
    FullWidthTally newFull = full;
    if (!AddTallies(m_half, m_full, newHalf, newFull)) {
        throw CountOverflowError();
    }
    // Each record is tested alone against the unchanged catalogue, so the test holds only while an
    // index has a single record: two records for one index could each fit and still overflow
    // together.
    for (const Entry& e : m_entries) {
        std::int64_t sum = entries[static_cast<std::size_t>(e.index)].count;
        if (!AddCount(sum, e.count)) {
            throw CountOverflowError();
        }
    }
    for (const auto& [codePoint, count] : m_outside) {
        std::int64_t sum = catalogue.OutsideEntry(codePoint).count;
        if (!AddCount(sum, count)) {
            throw CountOverflowError();
        }
    }
    for (const Entry& e : m_entries) {
        CharEntry& entry = entries[static_cast<std::size_t>(e.index)];
        entry.count += e.count;
        // A character found five times adds 5 to count but 1 to docs; a record with a count of
        // zero adds no document.
        entry.docs += e.count > 0 ? 1 : 0;
    }
    for (const auto& [codePoint, count] : m_outside) {
        CharEntry& entry = catalogue.OutsideEntry(codePoint);
        entry.count += count;
        entry.docs += count > 0 ? 1 : 0;
    }
    // Assigned last, once no check can throw any more.
    half = newHalf;
    full = newFull;
}

// The invalid bytes are added to those already there, but the outside characters replace the whole
// list. AddOutside must therefore come after this call, or what it added is lost.
void FileCounts::AddDecoded(std::int64_t invalidBytes, const std::unordered_map<char32_t, std::int64_t>& outside)
{
    m_half.invalid += invalidBytes;
    m_outside.assign(outside.begin(), outside.end());
}

// Keeps one record per code point, as AddTo needs: 3 more of a character already held twice make
// its record 5. New ones go to the end, so the list is in no particular order afterwards.
void FileCounts::AddOutside(const std::unordered_map<char32_t, std::int64_t>& outside)
{
    for (const auto& [codePoint, count] : outside) {
        // The capture makes a copy under the same name because C++17 does not let a lambda capture
        // a structured binding directly.
        const auto same = std::find_if(m_outside.begin(), m_outside.end(),
                                       [codePoint = codePoint](const auto& e) { return e.first == codePoint; });
        if (same != m_outside.end()) {
            same->second += count;
        } else {
            m_outside.emplace_back(codePoint, count);
        }
    }
}

void FileCounts::Add(const FileCounts& other)
{
    // The parts of one file together hold no more than its size, which fits.
    if (!AddTallies(other.m_half, other.m_full, m_half, m_full)) {
        throw CountOverflowError();
    }
    // One record per character, as one counter gives them.
    m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
    // Sorting puts the two records of a character held by both parts side by side, so the loop
    // below need only compare with the last one kept.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
    std::size_t kept = 0;
    // Merges in place. `kept` never passes the record being read, so no unread record is
    // overwritten: indexes 3, 3, 7 with counts 2, 5, 1 become 3 with 7 and 7 with 1, and kept ends
    // at 2.
    for (const Entry& e : m_entries) {
        if (kept > 0 && m_entries[kept - 1].index == e.index) {
            m_entries[kept - 1].count += e.count;
        } else {
            m_entries[kept++] = e;
        }
    }
    // Drops the leftover records behind the merged ones, which would otherwise be counted again.
    m_entries.resize(kept);
    m_outside.insert(m_outside.end(), other.m_outside.begin(), other.m_outside.end());
    // Pairs compare by code point first, so equal code points become neighbours here too.
    std::sort(m_outside.begin(), m_outside.end());
    kept = 0;
    for (const auto& [codePoint, count] : m_outside) {
        if (kept > 0 && m_outside[kept - 1].first == codePoint) {
            m_outside[kept - 1].second += count;
        } else {
            m_outside[kept++] = {codePoint, count};
        }
    }
    m_outside.resize(kept);
    AddNgramCounts(ngrams, other.ngrams);
}

std::int64_t FileCounts::outsideTotal() const
{
    std::int64_t total = 0;
    for (const auto& [codePoint, count] : m_outside) {
        total += count;
    }
    return total;
}

void CountSheet::Add(const FileCounts& file)
{
    // The cells are made on first use, so a sheet that never took a file stays empty, and AddTo
    // then has no cells to go through.
    if (m_cells.empty()) {
        m_cells.resize(kCatalogueSize);
    }
    for (const FileCounts::Entry& e : file.m_entries) {
        Cell& cell = m_cells[static_cast<std::size_t>(e.index)];
        cell.count += e.count;
        cell.docs += e.count > 0 ? 1 : 0;
    }
    for (const auto& [codePoint, count] : file.m_outside) {
        Cell& cell = m_outside[codePoint];
        cell.count += count;
        cell.docs += count > 0 ? 1 : 0;
    }
}

// The sheets must cover different files, since documents are summed as they stand: a character in
// 2 files here and 3 there ends with 5. The other sheet may be empty; this one is sized first so
// that every index of the other fits.
void CountSheet::Add(const CountSheet& other)
{
    if (m_cells.empty()) {
        m_cells.resize(kCatalogueSize);
    }
    // The files of one run together hold no more characters than bytes, which fit.
    for (std::size_t i = 0; i < other.m_cells.size(); ++i) {
        m_cells[i].count += other.m_cells[i].count;
        m_cells[i].docs += other.m_cells[i].docs;
    }
    for (const auto& [codePoint, cell] : other.m_outside) {
        Cell& mine = m_outside[codePoint];
        mine.count += cell.count;
        mine.docs += cell.docs;
    }
}

// Only for a file that this sheet has taken, with its counts unchanged since: the cells are
// indexed without being made, and docs goes down by the same test that raised it.
void CountSheet::Remove(const FileCounts& file)
{
    for (const FileCounts::Entry& e : file.m_entries) {
        Cell& cell = m_cells[static_cast<std::size_t>(e.index)];
        cell.count -= e.count;
        cell.docs -= e.count > 0 ? 1 : 0;
    }
    for (const auto& [codePoint, count] : file.m_outside) {
        // The cell stays in the map even when it falls to zero; AddTo passes over it when it
        // writes.
        Cell& cell = m_outside[codePoint];
        cell.count -= count;
        cell.docs -= count > 0 ? 1 : 0;
    }
}

void CountSheet::AddTo(CharCatalogue& catalogue) const
{
    auto& entries = catalogue.entries();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        // Sums go into local copies, so the test leaves the entries alone. Documents are tested as
        // well as counts, as a sheet can bring many at once.
        std::int64_t count = entries[i].count;
        std::int64_t docs = entries[i].docs;
        if (!AddCount(count, m_cells[i].count) || !AddCount(docs, m_cells[i].docs)) {
            throw CountOverflowError();
        }
    }
    for (const auto& [codePoint, cell] : m_outside) {
        std::int64_t count = catalogue.OutsideEntry(codePoint).count;
        if (!AddCount(count, cell.count)) {
            throw CountOverflowError();
        }
    }
    // Every sum has been tested by now, so plain additions are enough.
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        entries[i].count += m_cells[i].count;
        entries[i].docs += m_cells[i].docs;
    }
    for (const auto& [codePoint, cell] : m_outside) {
        if (cell.docs > 0 || cell.count > 0) {
            CharEntry& entry = catalogue.OutsideEntry(codePoint);
            entry.count += cell.count;
            entry.docs += cell.docs;
        }
    }
}

}  // namespace kazoemi
