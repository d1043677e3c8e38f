// SPDX-License-Identifier: MIT
#pragma once
// The result table as values: one row per character shown, in display order, built once per
// rebuild, and one table of column descriptors that every writer (the grid, the text layouts,
// CSV, JSON, Python) reads. Text is made from the values only where it is written or painted.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/gridcells.h"
#include "table/kanjilevels.h"

namespace kazoemi {

struct SortSettings;

struct ResultRow {
    // The catalogue entry; the catalogue outlives the table. nullptr only for a list built but
    // not yet sorted, whose row shows nothing.
    const CharEntry* entry = nullptr;
    std::int64_t count = 0;
    std::int64_t rank = 0;        // 0 when the table has no ranks (sorted by code)
    std::int64_t cumulative = 0;  // counts of this row and every row above it
    std::int64_t docs = 0;        // processed files the character occurs in
    KanjiInfo kanji;              // KANJIDIC's list and newspaper rank; empty without it
};

struct ResultTable {
    std::vector<ResultRow> rows;  // grid row r (1..) is rows[r - 1]
    std::int64_t total = 0;       // what the shares are shares of: all characters counted
    bool ranked = true;           // ranks were given (sorted by count); exports write them only then
    bool rankColumnShown = true;  // the grid shows its rank column (every order but by code)

    std::int64_t size() const { return static_cast<std::int64_t>(rows.size()); }
};

// The rows of `list` in display order (SortedOrder) with their ranks and running totals.
ResultTable BuildResultTable(const DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                             const KanjiLevels* levels = nullptr);

// What a column holds, which decides how each writer renders it.
enum class ColumnKind : std::uint8_t {
    Integer,    // a count or a number; JSON number, null when there is none
    Share,      // a share of `total`: "#0.000" percent in text, the exact fraction in JSON
    Character,  // the character itself; text layouts show its label
    Code,       // a 16-bit code: four hexadecimal digits in text, an integer in JSON
    Text,       // text as shown (Unicode, ku-ten, KANJIDIC's list)
    Real,       // a measure: fixed decimals in text ("inf" when infinite), a number in JSON (null when infinite)
};

// One column of the table. `key` names the column on the command line (--items), in JSON and in
// Python; `exportSetting` is the settings key of its export check box, `shownSetting` that of
// its grid menu entry (empty for the seven columns the grid always has).
struct TableColumn {
    std::string_view key;
    std::string caption;      // CP932, the grid header and the header line of an export
    std::size_t width;        // bytes of its field in the aligned layout
    ColumnKind kind;
    std::string_view exportSetting;
    std::string_view shownSetting;
};

const std::array<TableColumn, kGridColumns>& TableColumns();

// The CP932 text the grid shows in `column` of `row`: the text layouts write exactly this.
std::string CellText(const ResultTable& table, const ResultRow& row, std::int64_t index, int column);

// Writes every cell of the table to `grid` (rows 1..size), hides the rank column when the table
// has no ranks; painting is frozen for the fill.
void WriteResultGrid(const ResultTable& table, GridCells& grid);

}  // namespace kazoemi
