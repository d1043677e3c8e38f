// SPDX-License-Identifier: MIT
#pragma once
// Display order, ranks and the cell texts of the result grid.
#include <cstdint>
#include <string>

#include "table/displaylist.h"
#include "table/gridcells.h"
#include "table/kanjilevels.h"

namespace kazoemi {

// Indexes of the selected items of their controls; other values (-1: no selection) are allowed.
struct SortSettings {
    int SortKey = 0;   // 0 by count, 1 by code
    int SortJyun = 0;  // 0 descending, 1 ascending
    int Doujyun = 0;   // ranks after a tie: 0 consecutive, 1 skipping
};

// Fills list.SortedOrder: by count with QuickSortByCount, or by code.
void SortDisplayList(DisplayList& list, const SortSettings& settings);

// Fills list.SortedOrder and then the grid (FillResultGrid). `totalCount` is the base of the
// frequency column. The caller beeps once when it returns.
// `levels`: KANJIDIC, when it could be read, for the 区分 and 新聞順位 columns (empty without).
void SortDisplayList(DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                     GridCells& grid, const KanjiLevels* levels = nullptr);

// The in-place, non-recursive quicksort of list.SortedOrder[lo..hi] by count (64-bit), with a
// fixed stack of 201 ranges and a median-of-three pivot; its exact steps decide the order of
// equal counts, so they are kept as they are. An empty range does nothing; a range outside
// SortedOrder throws std::out_of_range.
void QuickSortByCount(DisplayList& list, std::int64_t lo, std::int64_t hi, bool ascending);

// Writes the cells of rows 1..Count from SortedOrder (BuildResultTable, then WriteResultGrid); ranks only when SortKey is 0, and the
// rank column hidden exactly when SortKey is 1. Painting is frozen (BeginUpdate/EndUpdate) for
// the fill and released on every path.
void FillResultGrid(const DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                    GridCells& grid, const KanjiLevels* levels = nullptr);

// count / total * 100 as "#0.000": three decimals, halves away from zero, worked exactly so that
// a true half (1 of 8000 is 0.0125) never rounds the wrong way. A total of 0 gives "0.000".
std::string FrequencyText(std::int64_t count, std::int64_t total);
// Four upper-case hexadecimal digits.
std::string CodeText(std::uint16_t code);
// "U+4E9C": the code points the entry stands for in CP932, separated by a space ("U+FF76 U+FF9E"
// for a voiced pair); empty for a code CP932 leaves unassigned.
std::string UnicodeText(const CharEntry& entry);
// "16-01" for the JIS code 0x3021; empty for a code outside the 94 x 94 rows and cells.
std::string KutenText(std::uint16_t jis);
// "U+" and at least four upper-case hexadecimal digits ("U+00E9", "U+20BB7"): how the table shows a
// character CP932 cannot hold, in its character and code columns.
std::string CodePointText(char32_t codePoint);

// The fixed captions of the seven columns, CP932.
const std::string& ColumnCaption(int column);

}  // namespace kazoemi
