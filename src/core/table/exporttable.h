#pragma once
// Writing the rows of the result table to a text file in one of four layouts.
#include <array>
#include <cstdint>
#include <string>

#include "table/gridcells.h"
#include "util/outputfile.h"

namespace kazoemi {

using ExportFormat = int;
inline constexpr ExportFormat efAligned = 0;
inline constexpr ExportFormat efComma = 1;
inline constexpr ExportFormat efTab = 2;
inline constexpr ExportFormat efSpace = 3;

struct ExportOptions {
    ExportFormat format = efAligned;  // -1..3; any other value writes an empty file
    bool allRows = true;              // false: rows firstRow..lastRow, in either order,
                                      // cut to the rows the table has
    int firstRow = 1;
    int lastRow = 1;
    bool header = true;
    // No, rank, character, count, frequency, S-JIS, JIS.
    std::array<bool, kGridColumns> items{true, true, true, true, true, true, true};
};

// Writes the file at `path` (created, or emptied and rewritten) from the grid's cells: `rowCount`
// is Count of the display list. CR LF after every line. Throws SystemError with the system's text
// when opening, a write, the flush or the close fails; what was written before stays. `accept`:
// RegularFileOnly for a name picked in a dialog (a FIFO there must not freeze the window).
void ExportTable(const std::string& path, const ExportOptions& options, const GridCells& grid,
                 std::int64_t rowCount, OutputFile::Accept accept = OutputFile::Accept::AnyFile);

// The bytes ExportTable writes, for callers that write elsewhere (standard output).
std::string ExportText(const ExportOptions& options, const GridCells& grid, std::int64_t rowCount);

// CP932 texts of the export: "出力データがありません", "・・・出力しました", "出力エラー".
const std::string& NoExportDataText();
const std::string& ExportedText();
const std::string& ExportErrorTitle();

}  // namespace kazoemi
