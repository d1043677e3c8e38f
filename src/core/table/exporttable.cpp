#include "table/exporttable.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

#include "table/sortrank.h"
#include "util/outputfile.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Field widths of the seven items in the fixed-width layout, in bytes.
constexpr std::array<std::size_t, kGridColumns> kAlignedWidths{7, 7, 6, 10, 9, 6, 6, 9, 8, 15, 6, 8, 10};

constexpr const char* kLineEnd = "\r\n";

// The code point of a cell written as "U+20BB7" (a character CP932 cannot hold), or none.
std::optional<char32_t> CodePointOfCell(std::string_view cell)
{
    if (cell.size() < 6 || cell.substr(0, 2) != "U+") {
        return std::nullopt;
    }
    unsigned value = 0;
    const char* const end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data() + 2, end, value, 16);
    if (error != std::errc() || stop != end || value > 0x10FFFF) {
        return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

// A cell as UTF-8, and the places it takes in a fixed-width line (its CP932 bytes: one per
// half-width character, two per full-width one). In the character column a character CP932
// cannot hold is itself (two places); a label that names no character (a code CP932 leaves
// unassigned) is its bytes in hexadecimal, "<8240>", as the window shows it.
struct Utf8Cell {
    std::string text;
    std::size_t places;
};

Utf8Cell ToUtf8Cell(const std::string& cell, bool characterColumn)
{
    if (characterColumn) {
        if (const std::optional<char32_t> c = CodePointOfCell(cell)) {
            return {CodePointUtf8(*c), 2};
        }
    }
    if (std::optional<std::string> utf8 = SjisToUtf8Exact(cell)) {
        return {std::move(*utf8), cell.size()};
    }
    std::string hex = "<";
    for (const char byte : cell) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[static_cast<unsigned char>(byte) >> 4];
        hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    hex += '>';
    const std::size_t places = hex.size();
    return {std::move(hex), places};
}

// The rows the export takes: those present both in the list and in the grid; a selection is
// taken top to bottom.
struct RowRange {
    std::int64_t first;
    std::int64_t last;
};

RowRange ExportedRows(const ExportOptions& options, const GridCells& grid, std::int64_t rowCount)
{
    const std::int64_t lastPresent =
        std::min<std::int64_t>(rowCount, static_cast<std::int64_t>(grid.RowCount()) - 1);
    if (options.allRows) {
        return {1, lastPresent};
    }
    return {std::max(1, std::min(options.firstRow, options.lastRow)),
            std::min<std::int64_t>(lastPresent, std::max(options.firstRow, options.lastRow))};
}

// The items that take part: the rank only while the table shows ranks (its first data cell tells).
std::array<bool, kGridColumns> ExportedItems(const ExportOptions& options, const GridCells& grid)
{
    const bool hasRanks = grid.RowCount() > 1 && !grid.Cell(1, 1).empty();
    std::array<bool, kGridColumns> items = options.items;
    items[1] = items[1] && hasRanks;
    return items;
}

// A number cell ("120", "12.345") as a JSON number; an empty cell (a kanji with no newspaper rank)
// as null, and any other as its text.
nlohmann::ordered_json JsonNumber(const std::string& cell)
{
    if (cell.empty()) {
        return nullptr;
    }
    // from_chars, not strtod: the window runs in the user's locale, whose decimal point may be a
    // comma, and the cells always have a full stop.
    const char* const first = cell.data();
    const char* const last = first + cell.size();
    if (cell.find('.') == std::string::npos) {
        long long value = 0;
        const auto [stop, error] = std::from_chars(first, last, value);
        if (error == std::errc() && stop == last) {
            return value;
        }
    } else {
        double value = 0;
        const auto [stop, error] = std::from_chars(first, last, value);
        if (error == std::errc() && stop == last) {
            return value;
        }
    }
    return ToUtf8Cell(cell, false).text;
}

std::string JsonText(const ExportOptions& options, const GridCells& grid, std::int64_t rowCount)
{
    static constexpr const char* kKeys[kGridColumns] = {"no",  "rank",  "char",    "count", "freq",  "sjis", "jis",
                                                        "cum", "docs", "unicode", "kuten", "level", "news"};
    const std::array<bool, kGridColumns> items = ExportedItems(options, grid);
    const RowRange rows = ExportedRows(options, grid, rowCount);

    nlohmann::ordered_json json;
    json["summary"] = {{"files", options.summary.inputFiles},
                       {"processed", options.summary.processedFiles},
                       {"characters", options.summary.characters},
                       {"rows", std::max<std::int64_t>(0, rows.last - rows.first + 1)}};
    json["rows"] = nlohmann::ordered_json::array();
    for (std::int64_t row = rows.first; row <= rows.last; ++row) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (int column = 0; column < kGridColumns; ++column) {
            if (!items[static_cast<std::size_t>(column)]) {
                continue;
            }
            const std::string cell = grid.Cell(column, static_cast<int>(row));
            const bool number =
                column <= 1 || column == 3 || column == 4 || column == kGridCumulative || column == kGridDocuments ||
                column == kGridNewsRank;
            object[kKeys[column]] = number ? JsonNumber(cell) : nlohmann::ordered_json(ToUtf8Cell(cell, column == 2).text);
        }
        json["rows"].push_back(std::move(object));
    }
    // Every cell is made UTF-8 on its way here; should one still not be (a code point no
    // character has), it is written with U+FFFD in its place rather than failing the export.
    return json.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

bool ExportIsCp932(const ExportOptions& options)
{
    return options.format != efJson && options.encoding == ExportEncoding::Sjis;
}

std::string ExportText(const ExportOptions& options, const GridCells& grid, std::int64_t rowCount)
{
    const ExportFormat format = options.format;
    if (format == efJson) {
        return JsonText(options, grid, rowCount);
    }
    if (format < efAligned || format > efSpace) {
        return std::string();  // no layout chosen: an empty file, not even a header
    }

    const std::array<bool, kGridColumns> items = ExportedItems(options, grid);
    const RowRange rows = ExportedRows(options, grid, rowCount);
    const bool utf8 = options.encoding != ExportEncoding::Sjis;
    const char separator = format == efComma ? ',' : format == efTab ? '\t' : ' ';
    const auto line = [&](auto textOf) {
        std::string out;
        for (int column = 0; column < kGridColumns; ++column) {
            if (!items[static_cast<std::size_t>(column)]) {
                continue;
            }
            std::string text = textOf(column);
            std::size_t places = text.size();
            if (utf8) {
                Utf8Cell cell = ToUtf8Cell(text, column == 2);
                text = std::move(cell.text);
                places = cell.places;
            }
            if (format == efAligned) {
                const std::size_t width = kAlignedWidths[static_cast<std::size_t>(column)];
                // The character and code fields hold at most four bytes of a CP932 character or
                // code, but a code point ("U+20BB7", a character CP932 cannot hold) fills them:
                // one space keeps it apart from the field before.
                if ((column == 2 || column == 5 || column == 6 || column == kGridUnicode) && places >= width) {
                    out += ' ';
                }
                out.append(width > places ? width - places : 0, ' ');
                out += text;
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
    if (options.encoding == ExportEncoding::Utf8Bom) {
        text += "\xEF\xBB\xBF";
    }
    if (options.header) {
        text += line([](int column) { return ColumnCaption(column); });
    }
    for (std::int64_t row = rows.first; row <= rows.last; ++row) {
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
