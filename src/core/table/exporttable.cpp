// SPDX-License-Identifier: MIT
#include "table/exporttable.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/entrychars.h"
#include "table/sortrank.h"
#include "util/outputfile.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// A cell as UTF-8, and the places it takes in a fixed-width line (its CP932 bytes: one per
// half-width character, two per full-width one). In the character column a character CP932
// cannot hold is itself (two places); a label that names no character (a code CP932 leaves
// unassigned) is its bytes in hexadecimal, "<8240>", as the window shows it.
LayoutCell ToLayoutCell(const std::string& cell)
{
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

// The character column of a row in UTF-8: a character CP932 cannot hold as itself, else its label.
LayoutCell CharacterUtf8(const ResultTable& table, const ResultRow& row, std::int64_t index)
{
    if (row.entry != nullptr && row.entry->codePoint != 0) {
        return {CodePointUtf8(row.entry->codePoint), 2};
    }
    return ToLayoutCell(CellText(table, row, index, 2));
}

// The rows the export takes (indexes into table.rows, first..last inclusive); a selection is
// taken top to bottom and cut to the rows the table has.
struct RowRange {
    std::int64_t first;
    std::int64_t last;
};

RowRange ExportedRows(const ExportOptions& options, const ResultTable& table)
{
    const std::int64_t lastPresent = table.size();
    if (options.allRows) {
        return {0, lastPresent - 1};
    }
    return {std::max(1, std::min(options.firstRow, options.lastRow)) - 1,
            std::min<std::int64_t>(lastPresent, std::max(options.firstRow, options.lastRow)) - 1};
}

// The items that take part: the rank only while the table has ranks.
std::array<bool, kGridColumns> ExportedItems(const ExportOptions& options, const ResultTable& table)
{
    std::array<bool, kGridColumns> items = options.items;
    items[1] = items[1] && table.ranked;
    return items;
}

double Share(std::int64_t count, std::int64_t total)
{
    return total == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(total);
}

nlohmann::ordered_json JsonValue(const ResultTable& table, const ResultRow& row, std::int64_t index, int column)
{
    const CharEntry& e = *row.entry;
    switch (column) {
    case 0:
        return index + 1;
    case 1:
        return row.rank;
    case 2: {
        std::string text = EntryUtf8(e);
        return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(std::move(text));
    }
    case 3:
        return row.count;
    case 4:
        return Share(row.count, table.total);
    case 5:
        return e.codePoint == 0 ? nlohmann::ordered_json(e.code) : nlohmann::ordered_json(nullptr);
    case 6:
        return e.codePoint == 0 ? nlohmann::ordered_json(e.jis) : nlohmann::ordered_json(nullptr);
    case kGridCumulative:
        return Share(row.cumulative, table.total);
    case kGridDocuments:
        return row.docs;
    case kGridNewsRank:
        return row.kanji.newsRank != 0 ? nlohmann::ordered_json(row.kanji.newsRank) : nlohmann::ordered_json(nullptr);
    default:
        return ToLayoutCell(CellText(table, row, index, column)).text;
    }
}

std::string JsonText(const ExportOptions& options, const ResultTable& table)
{
    const auto& columns = TableColumns();
    const std::array<bool, kGridColumns> items = ExportedItems(options, table);
    const RowRange rows = ExportedRows(options, table);

    nlohmann::ordered_json json;
    json["summary"] = {{"files", options.summary.inputFiles},
                       {"processed", options.summary.processedFiles},
                       {"characters", options.summary.characters},
                       {"rows", std::max<std::int64_t>(0, rows.last - rows.first + 1)}};
    json["rows"] = nlohmann::ordered_json::array();
    for (std::int64_t index = rows.first; index <= rows.last; ++index) {
        const ResultRow& row = table.rows[static_cast<std::size_t>(index)];
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (int column = 0; column < kGridColumns; ++column) {
            if (!items[static_cast<std::size_t>(column)]) {
                continue;
            }
            const std::string key(columns[static_cast<std::size_t>(column)].key);
            if (row.entry == nullptr) {
                object[key] = nullptr;
                continue;
            }
            object[key] = JsonValue(table, row, index, column);
            if (column == 2) {
                // What the table shows for the character: "SPC", "TAB", "WSP", the two kana of a
                // voiced pair, "<8240>" for a code CP932 leaves unassigned.
                object["label"] = CharacterUtf8(table, row, index).text;
            }
        }
        json["rows"].push_back(std::move(object));
    }
    // Every cell is made UTF-8 on its way here; should one still not be (a code point no
    // character has), it is written with U+FFFD in its place rather than failing the export.
    return json.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// One field of the comma-separated layout: quoted when it holds the separator, a quote or a line
// end, with its quotes doubled. CP932 trail bytes are never 0x22, 0x2C, CR or LF, so the bytes
// are looked at as they are in either encoding.
void AppendCsvField(std::string& out, const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

}  // namespace

std::string LayoutText(const TextLayout& layout, std::span<const TableColumn> columns, std::span<const bool> items,
                       std::int64_t firstRow, std::int64_t lastRow,
                       const std::function<std::string(std::int64_t, std::size_t)>& cellOf,
                       const std::function<std::optional<LayoutCell>(std::int64_t)>& characterUtf8)
{
    const ExportFormat format = layout.format;
    if (format < efAligned || (format > efSpace && format != efCsv)) {
        return std::string();  // no layout chosen: an empty file, not even a header
    }
    const bool utf8 = layout.encoding != ExportEncoding::Sjis;
    const char separator = format == efComma || format == efCsv ? ',' : format == efTab ? '\t' : ' ';
    const std::size_t count = std::min(columns.size(), items.size());
    std::string out;
    const auto line = [&](auto textOf) {
        const std::size_t start = out.size();
        for (std::size_t column = 0; column < count; ++column) {
            if (!items[column]) {
                continue;
            }
            LayoutCell cell = textOf(column);
            if (format == efAligned) {
                const TableColumn& descriptor = columns[column];
                const std::size_t width = descriptor.width;
                // The character and code fields hold at most four bytes of a CP932 character or
                // code, but a code point ("U+20BB7", a character CP932 cannot hold) fills them: one
                // space keeps it apart from the field before.
                const bool keptApart = layout.everyFullFieldApart || descriptor.kind == ColumnKind::Character ||
                                       descriptor.kind == ColumnKind::Code || descriptor.key == "unicode";
                if (keptApart && cell.places >= width) {
                    out += ' ';
                }
                out.append(width > cell.places ? width - cell.places : 0, ' ');
                out += cell.text;
            } else {
                if (format == efCsv) {
                    AppendCsvField(out, cell.text);
                } else {
                    out += cell.text;
                }
                out += separator;
            }
        }
        // Every item taking part left one separator after it; the last one goes. In the three
        // specified separated layouts texts are bare, so a field may itself hold the separator
        // (the comma character in the comma layout); the CSV layout quotes it.
        if (format != efAligned && out.size() > start) {
            out.pop_back();
        }
        out += layout.lineEnd;
    };

    if (layout.encoding == ExportEncoding::Utf8Bom) {
        out += "\xEF\xBB\xBF";
    }
    if (layout.header) {
        line([&](std::size_t column) {
            if (layout.keysAsHeader) {
                const std::string key(columns[column].key);
                return LayoutCell{key, key.size()};
            }
            const std::string& caption = columns[column].caption;
            return utf8 ? ToLayoutCell(caption) : LayoutCell{caption, caption.size()};
        });
    }
    for (std::int64_t index = firstRow; index <= lastRow; ++index) {
        line([&](std::size_t column) {
            if (utf8 && columns[column].kind == ColumnKind::Character) {
                if (std::optional<LayoutCell> character = characterUtf8(index)) {
                    return std::move(*character);
                }
            }
            std::string text = cellOf(index, column);
            if (utf8) {
                return ToLayoutCell(text);
            }
            const std::size_t places = text.size();
            return LayoutCell{std::move(text), places};
        });
    }
    return out;
}

bool ItemsFromKeys(std::string_view list, std::span<const TableColumn> columns, std::span<bool> items)
{
    std::fill(items.begin(), items.end(), false);
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view name = list.substr(start, comma - start);
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const TableColumn& c) { return c.key == name; });
        const auto column = static_cast<std::size_t>(found - columns.begin());
        if (found == columns.end() || column >= items.size()) {
            return false;
        }
        items[column] = true;
        start = comma + 1;
    }
    return true;
}

bool ExportIsCp932(const ExportOptions& options)
{
    return options.format != efJson && options.encoding == ExportEncoding::Sjis;
}

std::string ExportText(const ExportOptions& options, const ResultTable& table)
{
    const ExportFormat format = options.format;
    if (format == efJson) {
        return JsonText(options, table);
    }
    const std::array<bool, kGridColumns> items = ExportedItems(options, table);
    const RowRange rows = ExportedRows(options, table);
    TextLayout layout;
    layout.format = format;
    layout.encoding = options.encoding;
    layout.header = options.header;
    return LayoutText(
        layout, TableColumns(), items, rows.first, rows.last,
        [&](std::int64_t index, std::size_t column) {
            return CellText(table, table.rows[static_cast<std::size_t>(index)], index, static_cast<int>(column));
        },
        [&](std::int64_t index) -> std::optional<LayoutCell> {
            return CharacterUtf8(table, table.rows[static_cast<std::size_t>(index)], index);
        });
}

void ExportTable(const std::string& path, const ExportOptions& options, const ResultTable& table)
{
    // The whole text is built first (about 53 bytes a row, some 800 KB for the largest table),
    // then replaces the file in one step.
    ReplaceFile(path, ExportText(options, table));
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
