// SPDX-License-Identifier: MIT
#include "table/exporttable.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/entrychars.h"
#include "table/sortrank.h"
#include "util/outputfile.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

constexpr const char* kLineEnd = "\r\n";

// A cell as UTF-8, and the places it takes in a fixed-width line (its CP932 bytes: one per
// half-width character, two per full-width one). In the character column a character CP932
// cannot hold is itself (two places); a label that names no character (a code CP932 leaves
// unassigned) is its bytes in hexadecimal, "<8240>", as the window shows it.
struct Utf8Cell {
    std::string text;
    std::size_t places;
};

Utf8Cell ToUtf8Cell(const std::string& cell)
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
Utf8Cell CharacterUtf8(const ResultTable& table, const ResultRow& row, std::int64_t index)
{
    if (row.entry != nullptr && row.entry->codePoint != 0) {
        return {CodePointUtf8(row.entry->codePoint), 2};
    }
    return ToUtf8Cell(CellText(table, row, index, 2));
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
        return ToUtf8Cell(CellText(table, row, index, column)).text;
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
    if (format < efAligned || (format > efSpace && format != efCsv)) {
        return std::string();  // no layout chosen: an empty file, not even a header
    }

    const auto& columns = TableColumns();
    const std::array<bool, kGridColumns> items = ExportedItems(options, table);
    const RowRange rows = ExportedRows(options, table);
    const bool utf8 = options.encoding != ExportEncoding::Sjis;
    const char separator = format == efComma || format == efCsv ? ',' : format == efTab ? '\t' : ' ';
    std::string out;
    const auto line = [&](auto textOf) {
        const std::size_t start = out.size();
        for (int column = 0; column < kGridColumns; ++column) {
            if (!items[static_cast<std::size_t>(column)]) {
                continue;
            }
            Utf8Cell cell = textOf(column);
            if (format == efAligned) {
                const std::size_t width = columns[static_cast<std::size_t>(column)].width;
                // The character and code fields hold at most four bytes of a CP932 character or
                // code, but a code point ("U+20BB7", a character CP932 cannot hold) fills them:
                // one space keeps it apart from the field before.
                if ((column == 2 || column == 5 || column == 6 || column == kGridUnicode) && cell.places >= width) {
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
        out += kLineEnd;
    };

    if (options.encoding == ExportEncoding::Utf8Bom) {
        out += "\xEF\xBB\xBF";
    }
    if (options.header) {
        line([&](int column) {
            const std::string& caption = columns[static_cast<std::size_t>(column)].caption;
            return utf8 ? ToUtf8Cell(caption) : Utf8Cell{caption, caption.size()};
        });
    }
    for (std::int64_t index = rows.first; index <= rows.last; ++index) {
        const ResultRow& row = table.rows[static_cast<std::size_t>(index)];
        line([&](int column) {
            if (utf8 && column == 2) {
                return CharacterUtf8(table, row, index);
            }
            std::string text = CellText(table, row, index, column);
            if (utf8) {
                return ToUtf8Cell(text);
            }
            const std::size_t places = text.size();
            return Utf8Cell{std::move(text), places};
        });
    }
    return out;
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
