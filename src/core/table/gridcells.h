// SPDX-License-Identifier: MIT
#pragma once
// A grid of cell texts by column and row, a row count, and the visibility of the rank column:
// what WriteResultGrid and FillResultGrid write a table's CP932 texts into, for a caller that
// wants the texts themselves (the tests of the cell texts use PlainGridCells). The window's model
// and every export read the typed ResultTable instead. Row 0 is the header row, whose captions
// are fixed; data rows are 1..n.
// The column numbers are those of TableColumns() (table/resulttable.h).
#include <array>
#include <string>
#include <vector>

namespace kazoemi {

// No, rank, character, count, frequency, S-JIS, JIS; then the columns a user may add: the
// cumulative frequency down the rows, the number of files with the character, its Unicode, its
// ku-ten, KANJIDIC's list (区分) and newspaper rank of a kanji, and where JIS X 0213 has a
// character CP932 cannot hold (面区点).
inline constexpr int kGridColumns = 14;
inline constexpr int kGridCumulative = 7;
inline constexpr int kGridDocuments = 8;
inline constexpr int kGridUnicode = 9;
inline constexpr int kGridKuten = 10;
inline constexpr int kGridLevel = 11;
inline constexpr int kGridNewsRank = 12;
inline constexpr int kGridJis0213 = 13;
// The columns of the table as it always was; the others are off until chosen.
inline constexpr int kClassicGridColumns = 7;

class GridCells {
public:
    virtual ~GridCells() = default;
    // Total rows, the header row included.
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    // CP932 text of a data cell; empty for cells never written.
    virtual std::string Cell(int column, int row) const = 0;
    virtual void SetCell(int column, int row, const std::string& text) = 0;
    // The rank column (1) is hidden when the table is sorted by code, shown otherwise.
    virtual void SetRankColumnVisible(bool visible) = 0;
    // Painting is frozen between these two; EndUpdate repaints the whole grid.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// An in-memory grid.
class PlainGridCells : public GridCells {
public:
    PlainGridCells() { SetRowCount(2); }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    void SetRowCount(int rows) override { m_rows.resize(static_cast<std::size_t>(rows)); }
    std::string Cell(int column, int row) const override
    {
        return m_rows.at(static_cast<std::size_t>(row))[static_cast<std::size_t>(column)];
    }
    void SetCell(int column, int row, const std::string& text) override
    {
        m_rows.at(static_cast<std::size_t>(row))[static_cast<std::size_t>(column)] = text;
    }
    void SetRankColumnVisible(bool visible) override { m_rankVisible = visible; }
    bool rankColumnVisible() const { return m_rankVisible; }

private:
    std::vector<std::array<std::string, kGridColumns>> m_rows;
    bool m_rankVisible = true;
};

}  // namespace kazoemi
