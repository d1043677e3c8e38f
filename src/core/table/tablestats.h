// SPDX-License-Identifier: MIT
#pragma once
// The figures a user wants of a table at a glance: how many characters, how many distinct ones,
// and how few of them make up most of the text.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/inputencoding.h"
#include "table/displaylist.h"
#include "table/kanjilevels.h"

namespace kazoemi {

// The shares of all counted characters that the coverage figures are given for, in percent.
inline constexpr std::array<int, 5> kCoverageShares{50, 80, 90, 95, 99};

struct TableStats {
    std::int64_t tokens = 0;    // characters counted, over the rows of the list
    std::int64_t distinct = 0;  // rows of the list
    // For each of kCoverageShares: the fewest distinct characters, the most frequent first, whose
    // counts make at least that share of `tokens` (0 for an empty list).
    std::array<std::int64_t, kCoverageShares.size()> coverage{};
    // Kanji counted, by KanjiClass (教育, 常用, 人名用, 表外); all zero without KANJIDIC.
    std::array<std::int64_t, 4> kanji{};

    bool operator==(const TableStats&) const = default;
};

// The figures of the rows `list` holds (the current display selection), whatever their order.
// Exact: the shares are compared in integers.
// `levels`: KANJIDIC, for the kanji shares.
TableStats ComputeTableStats(const DisplayList& list, const KanjiLevels* levels = nullptr);

// The figures as lines of text (CP932), aligned as the report's lines are:
// "延べ字数          ： 12,345", "異なり字数        ： 1,234", "50%を占める字数   ： 56", ...; and,
// when KANJIDIC told the kanji apart, "漢字の区分        ： 教育 61.2%, 常用 20.0%, 人名用 3.1%,
// 表外 15.7%" (shares of the kanji counted, "#0.0"); and when the files of the run were read in
// more than one encoding (`encodings`: processed files by
// the encoding read in), "文字コード        ： UTF-8 10, Shift_JIS 2".
// "教育 61.2%, 常用 20.0%, 人名用 3.1%, 表外 15.7%" (CP932): the shares of the kanji counted, "#0.0",
// halves up; empty when no kanji was told apart.
std::string KanjiSharesText(const TableStats& stats);

std::vector<std::string> TableStatsLines(const TableStats& stats, const std::map<InputEncoding, int>& encodings);

}  // namespace kazoemi
