// SPDX-License-Identifier: MIT
#include "table/resulttable.h"

#include <algorithm>

#include "engine/jisx0213.h"
#include "table/sortrank.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// RAII for GridCells::BeginUpdate/EndUpdate, so a throwing cell write cannot leave painting frozen.
class GridUpdate {
public:
    explicit GridUpdate(GridCells& grid) : m_grid(grid) { m_grid.BeginUpdate(); }
    ~GridUpdate() { m_grid.EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    GridUpdate(const GridUpdate&) = delete;
    GridUpdate& operator=(const GridUpdate&) = delete;

private:
    GridCells& m_grid;
};

}  // namespace

// Makes one pass down SortedOrder, carrying the rank and running total from row to row. Rows point
// at the entries rather than copying them, but take their own copy of the counts.
ResultTable BuildResultTable(const DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                             const KanjiLevels* levels)
{
    ResultTable table;
    table.total = totalCount;
    // The two flags differ for a SortKey other than 0 or 1: the rank column is then shown, but
    // CellText leaves its cells empty.
    table.ranked = settings.SortKey == 0;
    table.rankColumnShown = settings.SortKey != 1;
    // Taking the smaller of the two sizes keeps the loop inside SortedOrder and also ignores
    // entries beyond Count.
    const std::size_t rows = static_cast<std::size_t>(
        std::min<std::int64_t>(list.Count, static_cast<std::int64_t>(list.SortedOrder.size())));
    table.rows.resize(rows);

    std::int64_t rank = 0;
    std::int64_t previous = -1;
    std::int64_t cumulative = 0;
    for (std::size_t k = 0; k < rows; ++k) {
        const CharEntry* e = list.SortedOrder[k];
        if (e == nullptr) {
            continue;  // a list built but not yet sorted has no entry in this place: an empty row
        }
        ResultRow& row = table.rows[k];
        row.entry = e;
        row.count = e->count;
        // The running total follows display order and covers only the rows shown, while `total` is
        // the caller's figure. With counts 50 and 30 and a total of 100, the cumulative shares are
        // 0.5 and 0.8, and the last row need not reach the whole.
        cumulative += e->count;
        row.cumulative = cumulative;
        row.docs = e->docs;
        if (levels != nullptr) {
            row.kanji = levels->Of(*e);
        }
        if (table.ranked) {
            // A new rank starts only where the count changes, so ties must be adjacent, as sorting
            // by count makes them. Counts 9, 7, 7, 5 rank 1, 2, 2, 3 with Doujyun 0, and 1, 2, 2,
            // 4 with Doujyun 1, which uses the row position.
            if (e->count != previous) {
                if (settings.Doujyun == 0) {
                    ++rank;
                } else if (settings.Doujyun == 1) {
                    rank = static_cast<std::int64_t>(k) + 1;
                }
                previous = e->count;
            }
            row.rank = rank;
        }
    }
    return table;
}

const std::array<TableColumn, kGridColumns>& TableColumns()
{
    // The order is a contract: an entry's position is the grid column and the case number in
    // CellText, so moving or inserting a column means changing both. The captions are converted
    // once, on the first call.
    static const std::array<TableColumn, kGridColumns> columns{{
        {"no", "No", 7, ColumnKind::Integer, "Bangou", ""},
        {"rank", Utf8ToSjis("順位"), 7, ColumnKind::Integer, "Jyuni", ""},
        {"char", Utf8ToSjis("文字"), 6, ColumnKind::Character, "Moji", ""},
        {"count", Utf8ToSjis("使用回数"), 10, ColumnKind::Integer, "Kaisuu", ""},
        {"freq", Utf8ToSjis("頻度(%)"), 9, ColumnKind::Share, "Hindo", ""},
        {"sjis", "S-JIS", 6, ColumnKind::Code, "SJCode", ""},
        {"jis", "JIS", 6, ColumnKind::Code, "JCode", ""},
        {"cum", Utf8ToSjis("累積(%)"), 9, ColumnKind::Share, "Ruiseki", "ShowRuiseki"},
        {"docs", Utf8ToSjis("文書数"), 8, ColumnKind::Integer, "Bunsyo", "ShowBunsyo"},
        {"unicode", "Unicode", 15, ColumnKind::Text, "Unicode", "ShowUnicode"},
        {"kuten", Utf8ToSjis("区点"), 6, ColumnKind::Text, "Kuten", "ShowKuten"},
        {"level", Utf8ToSjis("区分"), 8, ColumnKind::Text, "Kubun", "ShowKubun"},
        {"news", Utf8ToSjis("新聞順位"), 10, ColumnKind::Integer, "Sinbun", "ShowSinbun"},
        // Not saved in the settings: off whenever the window starts.
        {"menkuten", Utf8ToSjis("面区点"), 15, ColumnKind::Text, "", ""},
    }};
    return columns;
}

std::string CellText(const ResultTable& table, const ResultRow& row, std::int64_t index, int column)
{
    if (row.entry == nullptr) {
        return std::string();
    }
    const CharEntry& e = *row.entry;
    switch (column) {
    case 0:
        return std::to_string(index + 1);
    // `index` counts from 0, the number shown from 1.
    case 1:
        return table.ranked ? std::to_string(row.rank) : std::string();
    case 2:
        // A character CP932 cannot hold has neither code nor a CP932 label: its code point
        // stands in the character and both code columns.
        return e.codePoint == 0 ? std::string(e.label()) : CodePointText(e.codePoint);
    case 3:
        return std::to_string(row.count);
    case 4:
        return FrequencyText(row.count, table.total);
    case 5:
        return e.codePoint == 0 ? CodeText(e.code) : CodePointText(e.codePoint);
    case 6:
        return e.codePoint == 0 ? CodeText(e.jis) : CodePointText(e.codePoint);
    case kGridCumulative:
        return FrequencyText(row.cumulative, table.total);
    case kGridDocuments:
        return std::to_string(row.docs);
    case kGridUnicode:
        return UnicodeText(e);
    case kGridKuten:
        // Single-byte codes, up to 0xFF, have no ku-ten place and stay blank, as do characters
        // outside CP932.
        return e.codePoint == 0 && e.code > 0xFF ? KutenText(e.jis) : std::string();
    case kGridLevel:
        return KanjiLevelText(row.kanji.level);
    case kGridNewsRank:
        // A rank of 0 means the character has none, so the cell is blank rather than "0".
        return row.kanji.newsRank != 0 ? std::to_string(row.kanji.newsRank) : std::string();
    case kGridJis0213:
        // The place is looked up by code point, which is set only for characters outside CP932;
        // all others are blank in this column.
        return e.codePoint == 0 ? std::string() : Jis0213PlaceText(e.codePoint);
    default:
        return std::string();
    }
}

void WriteResultGrid(const ResultTable& table, GridCells& grid)
{
    // Must come before the other grid calls, since it holds painting back until the function
    // returns or throws.
    GridUpdate update(grid);
    grid.SetRankColumnVisible(table.rankColumnShown);
    const int rows = static_cast<int>(table.rows.size());
    // Grid row 0 is the header, so three table rows need four grid rows. The count is set only
    // when it differs, which avoids a needless resize on a refill.
    if (rows > 0 && grid.RowCount() != rows + 1) {
        grid.SetRowCount(rows + 1);
    }
    for (int r = 1; r <= rows; ++r) {
        const ResultRow& row = table.rows[static_cast<std::size_t>(r - 1)];
        for (int column = 0; column < kGridColumns; ++column) {
            grid.SetCell(column, r, CellText(table, row, r - 1, column));
        }
    }
}

}  // namespace kazoemi
