// SPDX-License-Identifier: MIT
#pragma once
// The compare table (table/keyness.h) as the result table is written: one table of column
// descriptors that the text layouts, JSON, the window's page and Python read, the cells rendered
// from the rows' values only where they are written or painted.
#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "table/exporttable.h"
#include "table/keyness.h"
#include "table/resulttable.h"

namespace kazoemi {

// The columns, in the order every layout writes them.
enum KeynessColumn : std::size_t {
    kcNo,
    kcChar,
    kcStudy,
    kcReference,
    kcStudyPm,
    kcReferencePm,
    kcG2,
    kcMarks,
    kcLogRatio,
    kcPercentDiff,
    kcUse,
    kKeynessColumns,
};

// Keys (no, char, study, reference, study_pm, reference_pm, g2, p, log_ratio, pct_diff, use),
// CP932 captions, aligned widths and kinds. The settings keys are empty: the page has no column
// menu of its own.
const std::array<TableColumn, kKeynessColumns>& KeynessColumns();

// The CP932 text of a cell, what the text layouts write and the page shows: the row number,
// the character's label (a character CP932 cannot hold as "U+20BB7"), counts in digits, shares
// per million and %DIFF with two decimals, G² and Log Ratio with four ("inf" when infinite), the
// marks "*" to "****", and "+", "-" or "=" for the direction.
std::string KeynessCellText(const KeynessRow& row, std::int64_t index, std::size_t column);

// The character column in UTF-8: a character CP932 cannot hold as itself, else its label.
std::string KeynessCharacterUtf8(const KeynessRow& row);

// A cell as a value, for JSON and Python: counts as integers, measures as doubles (%DIFF +inf
// where the reference has none), the character as UTF-8 (none for a code CP932 leaves
// unassigned), marks and direction as text.
using CellValue = std::variant<std::monostate, std::int64_t, double, std::string>;
CellValue KeynessCellValue(const KeynessRow& row, std::int64_t index, std::size_t column);

// "+", "-" or "=" for a direction of +1, -1 or 0.
const char* DirectionText(int direction);

struct CompareExportOptions {
    ExportFormat format = efTab;
    // CP932 with CR LF, or UTF-8 with LF (what a terminal and scripts read); JSON is UTF-8.
    ExportEncoding encoding = ExportEncoding::Utf8;
    bool header = true;
    // Every column; JSON leaves out the row number unless `items` is given (its rows are an
    // array in order).
    std::array<bool, kKeynessColumns> items{true, true, true, true, true, true, true, true, true, true, true};
    std::int64_t studyFiles = 0;      // JSON's "study": {"files"}
    std::int64_t referenceFiles = 0;  // and "reference": {"files"}
};

// The items JSON writes by default: all but the row number.
std::array<bool, kKeynessColumns> KeynessJsonItems();

// The bytes of the compare table in `options.format`. The tab layout heads its columns with the
// keys, as JSON names them, for scripts; aligned, comma, space and CSV with the CP932 captions, as
// the result table's exports do. JSON: {"study": {"files", "characters"}, "reference": {...},
// "rows": [...]}, each row's chosen columns under their keys, "label" after "char", %DIFF null
// where it is infinite.
std::string CompareExportText(const CompareExportOptions& options, const KeynessTable& table);

}  // namespace kazoemi
