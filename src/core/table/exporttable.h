// SPDX-License-Identifier: MIT
#pragma once
// Writing the rows of the result table: four text layouts and CSV in Shift_JIS (the program's
// own) or UTF-8, and JSON.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "table/gridcells.h"
#include "table/resulttable.h"
#include "util/outputfile.h"

namespace kazoemi {

using ExportFormat = int;
inline constexpr ExportFormat efAligned = 0;
inline constexpr ExportFormat efComma = 1;
inline constexpr ExportFormat efTab = 2;
inline constexpr ExportFormat efSpace = 3;
// One JSON object (UTF-8 whatever the export encoding): "summary" with the run's figures and
// "rows", an array of objects with the chosen items under the keys of TableColumns() ("no",
// "rank", "char", "count", "freq", "sjis", "jis", "cum", "docs", "unicode", "kuten", "level",
// "news"), rendered from the values: counts, ranks and codes as integers, "freq" and "cum" as
// the exact fraction count / total (0.5 for half, not 50), "char" as the character itself (a
// space, not "SPC"; null for a code CP932 leaves unassigned) with "label" after it, what the
// table shows for it; null where there is no value, texts as text.
inline constexpr ExportFormat efJson = 4;
// Comma-separated values as RFC 4180 has them, for spreadsheets and CSV readers: the items of the
// comma layout, but a field holding a comma, a quote or a line end is quoted, its quotes doubled.
// CR LF, in any export encoding. The comma layout itself stays bare.
inline constexpr ExportFormat efCsv = 5;

// The text encoding of the four text layouts; lines end in CR LF in each.
enum class ExportEncoding : int {
    Sjis = 0,     // CP932, what the table holds
    Utf8 = 1,     // the character column shows a character CP932 cannot hold as itself
    Utf8Bom = 2,  // the same after a byte-order mark, which spreadsheet programs look for
};

// The run's figures that a JSON export carries in its "summary".
struct ExportSummary {
    std::int64_t inputFiles = 0;      // "files"
    std::int64_t processedFiles = 0;  // "processed"
    std::int64_t characters = 0;      // "characters": what the frequencies are shares of
};

struct ExportOptions {
    ExportFormat format = efAligned;  // -1..5; any other value writes an empty file
    ExportEncoding encoding = ExportEncoding::Sjis;
    bool allRows = true;              // false: rows firstRow..lastRow, in either order,
                                      // cut to the rows the table has
    int firstRow = 1;
    int lastRow = 1;
    bool header = true;
    // No, rank, character, count, frequency, S-JIS, JIS; cumulative frequency, documents, Unicode,
    // ku-ten, KANJIDIC's list and newspaper rank (off unless chosen, so an export is what it
    // always was).
    std::array<bool, kGridColumns> items{true,  true,  true,  true,  true,  true,  true,
                                         false, false, false, false, false, false, false};
    ExportSummary summary;  // for JSON only
};

// Writes the file at `path` with ExportText. CR LF after every line of the text layouts; in UTF-8
// the aligned layout keeps its columns, a full-width character taking two places as in CP932. The
// file is replaced as ReplaceFile replaces it: on any failure (thrown as SystemError with the
// system's text) the old file stays whole, and a FIFO, a device or a folder is refused.
void ExportTable(const std::string& path, const ExportOptions& options, const ResultTable& table);

// The bytes of the export of `table`, rendered from its values; what ExportTable writes.
std::string ExportText(const ExportOptions& options, const ResultTable& table);

// The text layouts (aligned, comma, tab, space, CSV) of any table with column descriptors: the
// result table and the compare table are written by this one writer.
struct TextLayout {
    ExportFormat format = efAligned;  // efJson or any other value than the five gives ""
    ExportEncoding encoding = ExportEncoding::Sjis;
    bool header = true;
    bool keysAsHeader = false;   // the header line names the columns by their keys, not their captions
    // Aligned: a field its text fills is kept apart from the one before by a space, whatever it
    // holds. Without it only the character, the codes and Unicode are; a count that fills its
    // field touches the one before, as the table's export always has it.
    bool everyFullFieldApart = false;
    const char* lineEnd = "\r\n";
};

// A cell of a text layout in its encoding, and the places it takes in an aligned line (the bytes
// of its CP932 text: a full-width character takes two).
struct LayoutCell {
    std::string text;
    std::size_t places;
};

// The header (when asked for) and rows firstRow..lastRow (indexes; none when lastRow < firstRow)
// of the columns whose `items` are set, in column order. `cellOf(row, column)` gives a cell's
// CP932 text; in UTF-8 a Character column's cell is `characterUtf8(row)` when it gives one (a
// character CP932 cannot hold, as itself), else its CP932 text converted ("<8240>" for a code
// CP932 leaves unassigned).
std::string LayoutText(const TextLayout& layout, std::span<const TableColumn> columns, std::span<const bool> items,
                       std::int64_t firstRow, std::int64_t lastRow,
                       const std::function<std::string(std::int64_t, std::size_t)>& cellOf,
                       const std::function<std::optional<LayoutCell>(std::int64_t)>& characterUtf8);

// Sets `items` from a comma list of column keys ("char,count"), in the order of `columns`; false,
// with `items` unspecified, when a name is no column's key.
bool ItemsFromKeys(std::string_view list, std::span<const TableColumn> columns, std::span<bool> items);

// True when ExportText gives CP932 text (the Shift_JIS encoding of a text layout), false when it
// gives UTF-8.
bool ExportIsCp932(const ExportOptions& options);

// CP932 texts of the export: "出力データがありません", "・・・出力しました", "出力エラー".
const std::string& NoExportDataText();
const std::string& ExportedText();
const std::string& ExportErrorTitle();

}  // namespace kazoemi
