// SPDX-License-Identifier: MIT
#pragma once
// The n-gram table: one row per n-gram a survey counted whose every member the display filter
// shows, sorted and ranked as the character table is, and written in the same layouts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/ngramcounter.h"
#include "table/displaylist.h"
#include "table/exporttable.h"
#include "table/kanjilevels.h"
#include "table/sortrank.h"

namespace kazoemi {

struct NgramRow {
    NgramKey key = 0;
    std::int64_t count = 0;
    std::int64_t docs = 0;
    std::int64_t rank = 0;  // 0 when the table has no ranks (sorted by code)
};

struct NgramRows {
    int length = 0;
    std::vector<NgramRow> rows;
    std::int64_t total = 0;  // what the shares are shares of: every n-gram counted, shown or not
    bool ranked = true;

    std::int64_t size() const { return static_cast<std::int64_t>(rows.size()); }
};

// The rows of `ngrams` whose members `filter` all shows (`levels`: KANJIDIC for its kanji lists),
// by count (ties by code) or by code, that is by the members' codes in order, the characters
// CP932 cannot hold after all others; ranks as the character table gives them.
NgramRows BuildNgramRows(const NgramTable& ngrams, const CharCatalogue& catalogue, const DisplayFilter& filter,
                         const SortSettings& settings, const KanjiLevels* levels = nullptr);

// The columns, as the character table has them (TableColumn): keys "rank", "ngram", "count",
// "freq", "docs".
inline constexpr std::size_t kNgramColumns = 5;
const std::array<TableColumn, kNgramColumns>& NgramColumns();

// An n-gram as text: UTF-8 (a code CP932 leaves unassigned as "<8240>"), or CP932 (a character
// CP932 cannot hold as "<U+20BB7>"). The space and the ideographic space are themselves.
std::string NgramUtf8(NgramKey key, int length, const CharCatalogue& catalogue);
std::string NgramSjis(NgramKey key, int length, const CharCatalogue& catalogue);

// The export of the rows in options.format, with options' encoding, header and row range (the
// items are the table's own five; the rank only while it is ranked). JSON: "summary" with
// "files", "processed", "ngrams" (the total), "length" and "rows", then "rows" of objects under
// the column keys, "freq" as the exact fraction.
std::string NgramExportText(const ExportOptions& options, const NgramRows& table, const CharCatalogue& catalogue);
void ExportNgrams(const std::string& path, const ExportOptions& options, const NgramRows& table,
                  const CharCatalogue& catalogue);

// The key of the n-gram a UTF-8 word is, read as a survey reads UTF-8 text (a half-width kana and
// its mark are one character); nothing when it is not `length` members long.
std::optional<NgramKey> NgramKeyOfWord(std::string_view utf8Word, int length);
// The row (1..) of `key` in `table`, or 0.
std::int64_t FindNgramRow(const NgramRows& table, NgramKey key);

}  // namespace kazoemi
