#pragma once
// Display order, ranks and the cell texts of the result grid.
#include <cstdint>
#include <string>

#include "table/displaylist.h"
#include "table/gridcells.h"

namespace kazoemi {

// Indexes of the selected items of their controls; other values (-1: no selection) are allowed.
struct SortSettings {
    int SortKey = 0;   // 0 by count, 1 by code
    int SortJyun = 0;  // 0 descending, 1 ascending
    int Doujyun = 0;   // ranks after a tie: 0 consecutive, 1 skipping
};

// Fills list.SortedOrder and then the grid (FillResultGrid). `totalCount` is the base of the
// frequency column. The caller beeps once when it returns.
void SortDisplayList(DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                     GridCells& grid);

// The in-place, non-recursive quicksort of list.SortedOrder[lo..hi] by count; its exact steps
// decide the order of equal counts.
void QuickSortByCount(DisplayList& list, std::int64_t lo, std::int64_t hi, bool ascending);

void FillResultGrid(const DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                    GridCells& grid);

// count / total * 100 as "#0.000".
std::string FrequencyText(std::int64_t count, std::int64_t total);
// Four upper-case hexadecimal digits.
std::string CodeText(std::uint16_t code);

// The fixed captions of the seven columns, CP932.
const std::string& ColumnCaption(int column);

}  // namespace kazoemi
