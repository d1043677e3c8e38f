#include "table/exporttable.h"

#include <algorithm>

#include "table/sortrank.h"
#include "util/outputfile.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Field widths of the seven items in the fixed-width layout, in bytes.
constexpr std::array<std::size_t, kGridColumns> kAlignedWidths{7, 7, 6, 10, 9, 6, 6};

constexpr const char* kLineEnd = "\r\n";

}  // namespace

std::string ExportText(const ExportOptions& options, const GridCells& grid, std::int64_t rowCount)
{
    const ExportFormat format = options.format;
    if (format < efAligned || format > efSpace) {
        return std::string();  // no layout chosen: an empty file, not even a header
    }

    // The rank takes part only while the table shows ranks; its first data cell tells.
    const bool hasRanks = grid.RowCount() > 1 && !grid.Cell(1, 1).empty();
    std::array<bool, kGridColumns> items = options.items;
    items[1] = items[1] && hasRanks;

    // Rows present both in the list and in the grid; a selection is taken top to bottom.
    const std::int64_t lastPresent =
        std::min<std::int64_t>(rowCount, static_cast<std::int64_t>(grid.RowCount()) - 1);
    std::int64_t first = 1;
    std::int64_t last = lastPresent;
    if (!options.allRows) {
        first = std::max(1, std::min(options.firstRow, options.lastRow));
        last = std::min<std::int64_t>(lastPresent, std::max(options.firstRow, options.lastRow));
    }

    const char separator = format == efComma ? ',' : format == efTab ? '\t' : ' ';
    const auto line = [&](auto textOf) {
        std::string out;
        for (int column = 0; column < kGridColumns; ++column) {
            if (!items[static_cast<std::size_t>(column)]) {
                continue;
            }
            const std::string text = textOf(column);
            if (format == efAligned) {
                const std::size_t width = kAlignedWidths[static_cast<std::size_t>(column)];
                // The character and code fields hold at most four bytes of a CP932 character or
                // code, but a code point ("U+20BB7", a character CP932 cannot hold) fills them:
                // one space keeps it apart from the field before.
                if ((column == 2 || column >= 5) && text.size() >= width) {
                    out += ' ';
                }
                out += PadLeft(text, width);
            } else {
                out += text;
                out += separator;
            }
        }
        // Every item taking part left one separator after it; the last one goes. Texts are bare,
        // so a field may itself hold the separator (the comma character in the comma layout).
        if (format != efAligned && !out.empty()) {
            out.pop_back();
        }
        out += kLineEnd;
        return out;
    };

    std::string text;
    if (options.header) {
        text += line([](int column) { return ColumnCaption(column); });
    }
    for (std::int64_t row = first; row <= last; ++row) {
        text += line([&](int column) { return grid.Cell(column, static_cast<int>(row)); });
    }
    return text;
}

void ExportTable(const std::string& path, const ExportOptions& options, const GridCells& grid,
                 std::int64_t rowCount, OutputFile::Accept accept)
{
    // The whole text is built first (about 53 bytes a row, some 800 KB for the largest table);
    // a failing write stops at once and leaves what was written before it.
    const std::string text = ExportText(options, grid, rowCount);
    OutputFile file(path, OutputFile::Mode::Truncate, accept);
    file.write(text);
    file.close();
}

const std::string& NoExportDataText()
{
    static const std::string text = Utf8ToSjis("出力データがありません");
    return text;
}

const std::string& ExportedText()
{
    static const std::string text = Utf8ToSjis("・・・出力しました");
    return text;
}

const std::string& ExportErrorTitle()
{
    static const std::string text = Utf8ToSjis("出力エラー");
    return text;
}

}  // namespace kazoemi
