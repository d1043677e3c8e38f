// SPDX-License-Identifier: MIT
#include "table/comparetable.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/entrychars.h"
#include "table/sortrank.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// A measure with `decimals` places, or "inf".
std::string fixed(double value, int decimals)
{
    // Infinity is handled first because the C library may print it as "inf" or "infinity". Only
    // infinities are caught, so a NaN goes on to snprintf.
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

int decimalsOf(std::size_t column)
{
    // The two-decimal default covers the per-million shares and %DIFF: 3.84146 becomes "3.8415"
    // under kcG2 but "3.84" under kcStudyPm.
    return column == kcG2 || column == kcLogRatio ? 4 : 2;
}

// Takes the alternative the variant holds, so counts stay JSON integers and measures JSON reals.
// An empty cell matches none of them and ends as null, as does a double that is not finite.
nlohmann::ordered_json jsonOf(const CellValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // JSON has no infinity: a character the reference never uses has no %DIFF.
        return std::isfinite(*real) ? nlohmann::ordered_json(*real) : nlohmann::ordered_json(nullptr);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return nullptr;
}

}  // namespace

const std::array<TableColumn, kKeynessColumns>& KeynessColumns()
{
    // Rows are matched to KeynessColumn by position alone. A new column needs the same place here
    // and in the enum, a case in KeynessCellValue and an entry in the `items` default of
    // CompareExportOptions. Built on the first call, as the captions are converted at run time.
    static const std::array<TableColumn, kKeynessColumns> columns{{
        {"no", "No", 7, ColumnKind::Integer, "", ""},
        {"char", Utf8ToSjis("文字"), 6, ColumnKind::Character, "", ""},
        {"study", Utf8ToSjis("対象回数"), 10, ColumnKind::Integer, "", ""},
        {"reference", Utf8ToSjis("参照回数"), 10, ColumnKind::Integer, "", ""},
        {"study_pm", Utf8ToSjis("対象(ppm)"), 12, ColumnKind::Real, "", ""},
        {"reference_pm", Utf8ToSjis("参照(ppm)"), 12, ColumnKind::Real, "", ""},
        {"g2", "G2", 12, ColumnKind::Real, "", ""},
        {"p", Utf8ToSjis("有意"), 6, ColumnKind::Text, "", ""},
        {"log_ratio", Utf8ToSjis("対数比"), 9, ColumnKind::Real, "", ""},
        {"pct_diff", "%DIFF", 12, ColumnKind::Real, "", ""},
        {"use", Utf8ToSjis("傾向"), 5, ColumnKind::Text, "", ""},
    }};
    return columns;
}

const char* DirectionText(int direction)
{
    return direction > 0 ? "+" : direction < 0 ? "-" : "=";
}

// Columns whose text differs from their value, or whose value is a string, must return from the
// switch. The rest are formatted by the type KeynessCellValue gives them, and a string arriving
// there would come out empty.
std::string KeynessCellText(const KeynessRow& row, std::int64_t index, std::size_t column)
{
    // A row without an entry is blank in every column, even the number, just as KeynessCellValue
    // gives monostate for it.
    if (row.entry == nullptr) {
        return std::string();
    }
    switch (column) {
    case kcNo:
        return std::to_string(index + 1);
    case kcChar:
        return row.entry->codePoint != 0 ? CodePointText(row.entry->codePoint) : std::string(row.entry->label());
    case kcMarks:
        return SignificanceMarks(row.significance);
    case kcUse:
        return DirectionText(row.direction);
    default:
        break;
    }
    const CellValue value = KeynessCellValue(row, index, column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return fixed(*real, decimalsOf(column));
    }
    return std::string();
}

std::string KeynessCharacterUtf8(const KeynessRow& row)
{
    if (row.entry == nullptr) {
        return std::string();
    }
    // Labels are CP932 bytes and need converting, while a nonzero code point is encoded directly.
    return row.entry->codePoint != 0 ? CodePointUtf8(row.entry->codePoint) : SjisToUtf8(row.entry->label());
}

// The alternative returned here decides both the JSON type and the number format in
// KeynessCellText: a count returned as a double would print with decimals.
CellValue KeynessCellValue(const KeynessRow& row, std::int64_t index, std::size_t column)
{
    if (row.entry == nullptr) {
        return std::monostate{};
    }
    switch (column) {
    case kcNo:
        return index + 1;
    case kcChar:
        return EntryUtf8(*row.entry);
    case kcStudy:
        return row.study;
    case kcReference:
        return row.reference;
    case kcStudyPm:
        return row.studyPerMillion;
    case kcReferencePm:
        return row.referencePerMillion;
    case kcG2:
        return row.g2;
    case kcMarks:
        return std::string(SignificanceMarks(row.significance));
    case kcLogRatio:
        return row.logRatio;
    case kcPercentDiff:
        return row.percentDiff;
    case kcUse:
        return std::string(DirectionText(row.direction));
    default:
        return std::monostate{};
    }
}

// CompareExportText does not apply this selection itself. A caller wanting it must put it in
// `items`, which starts with every column on.
std::array<bool, kKeynessColumns> KeynessJsonItems()
{
    std::array<bool, kKeynessColumns> items{};
    items.fill(true);
    items[kcNo] = false;
    return items;
}

std::string CompareExportText(const CompareExportOptions& options, const KeynessTable& table)
{
    const auto& columns = KeynessColumns();
    // Signed, so that an empty table gives 0 - 1 = -1 as its last row below instead of wrapping
    // round.
    const std::int64_t rows = static_cast<std::int64_t>(table.rows.size());
    if (options.format == efJson) {
        using json = nlohmann::ordered_json;
        // Starts as an array, not a default null, so a table without rows still writes [].
        json array = json::array();
        for (std::int64_t index = 0; index < rows; ++index) {
            const KeynessRow& row = table.rows[static_cast<std::size_t>(index)];
            json object = json::object();
            for (std::size_t column = 0; column < kKeynessColumns; ++column) {
                if (!options.items[column]) {
                    continue;
                }
                object[std::string(columns[column].key)] = jsonOf(KeynessCellValue(row, index, column));
                if (column == kcChar) {
                    // What the table shows for the character: "SPC", both kana of a voiced pair.
                    object["label"] = KeynessCharacterUtf8(row);
                }
            }
            array.push_back(std::move(object));
        }
        const json out{{"study", {{"files", options.studyFiles}, {"characters", table.studyTotal}}},
                       {"reference", {{"files", options.referenceFiles}, {"characters", table.referenceTotal}}},
                       {"rows", std::move(array)}};
        // Invalid UTF-8 is replaced with U+FFFD here; the default handler would throw and lose the
        // whole export.
        return out.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
    }

    TextLayout layout;
    layout.format = options.format;
    layout.encoding = options.encoding;
    layout.header = options.header;
    layout.keysAsHeader = options.format == efTab;
    layout.everyFullFieldApart = true;  // figures of large surveys stay apart, for readers that split on blanks
    layout.lineEnd = options.encoding == ExportEncoding::Sjis ? "\r\n" : "\n";
    return LayoutText(
        layout, columns, options.items, 0, rows - 1,
        [&](std::int64_t index, std::size_t column) {
            return KeynessCellText(table.rows[static_cast<std::size_t>(index)], index, column);
        },
        [&](std::int64_t index) -> std::optional<LayoutCell> {
            const KeynessRow& row = table.rows[static_cast<std::size_t>(index)];
            std::string text = KeynessCharacterUtf8(row);
            // Width is counted in CP932 bytes, not UTF-8 ones: a kanji takes 2 places though its
            // UTF-8 text has 3 bytes. A character outside CP932 has no such label and counts as 2.
            const std::size_t places =
                row.entry == nullptr ? 0 : row.entry->codePoint != 0 ? 2 : row.entry->label().size();
            return LayoutCell{std::move(text), places};
        });
}

}  // namespace kazoemi
