// SPDX-License-Identifier: MIT
#include "table/tablestats.h"

#include <algorithm>
#include <functional>

#include "util/sjistext.h"
#include "util/thousandstext.h"

namespace kazoemi {

// Turns a display list into totals and coverage figures, and those into aligned CP932 lines.
// ComputeTableStats reads the entries once and sorts a copy of their counts, so the list keeps its
// order. TableStatsLines formats the figures and leaves out the kanji line when KanjiSharesText
// returns nothing.
TableStats ComputeTableStats(const DisplayList& list, const KanjiLevels* levels)
{
    TableStats stats;
    std::vector<std::int64_t> counts;
    counts.reserve(list.CodeOrder.size());
    for (const CharEntry* entry : list.CodeOrder) {
        counts.push_back(entry->count);
        stats.tokens += entry->count;
        if (levels != nullptr) {
            if (const std::optional<KanjiClass> kanji = levels->ClassOf(*entry)) {
                // The class value is the index, so KanjiClass must stay within the array and in
                // the order of kClasses in KanjiSharesText.
                stats.kanji[static_cast<std::size_t>(*kanji)] += entry->count;
            }
        }
    }
    stats.distinct = static_cast<std::int64_t>(counts.size());
    std::sort(counts.begin(), counts.end(), std::greater<>());

    std::int64_t running = 0;
    std::size_t share = 0;
    // One count can pass several shares at once. Counts 60, 30 and 10 make running 60, 90 and 100:
    // the first row covers 50%, the second 80% and 90%, the third 95% and 99%, giving 1, 2, 2, 3,
    // 3.
    for (std::size_t k = 0; k < counts.size() && share < kCoverageShares.size(); ++k) {
        running += counts[k];
        // running / tokens >= p / 100, without rounding: running * 100 >= p * tokens.
        while (share < kCoverageShares.size() && running * 100 >= kCoverageShares[share] * stats.tokens) {
            stats.coverage[share++] = static_cast<std::int64_t>(k) + 1;
        }
    }
    return stats;
}

std::string KanjiSharesText(const TableStats& stats)
{
    std::int64_t kanji = 0;
    for (const std::int64_t n : stats.kanji) {
        kanji += n;
    }
    // Also keeps the division below from having a zero divisor.
    if (kanji <= 0) {
        return std::string();
    }
    static const char* const kClasses[] = {"教育", "常用", "人名用", "表外"};
    std::string shares;
    for (std::size_t i = 0; i < stats.kanji.size(); ++i) {
        // Tenths of a percent, halves up, worked in integers.
        const std::int64_t tenths = (stats.kanji[i] * 2000 + kanji) / (2 * kanji);
        // For 1 of 3 kanji, (2000 + 3) / 6 is 333, shown as 33.3%. Each class is rounded on its
        // own, so the shares may not add up to 100.0%.
        shares += (i == 0 ? "" : ", ") + Utf8ToSjis(kClasses[i]) + " " + std::to_string(tenths / 10) + "." +
                  std::to_string(tenths % 10) + "%";
    }
    return shares;
}

std::vector<std::string> TableStatsLines(const TableStats& stats, const std::map<InputEncoding, int>& encodings)
{
    // The labels are padded to the width of the report's ("処理ファイル数    ： ").
    const auto line = [](const char* label, const std::string& value) {
        return PadRight(Utf8ToSjis(label), 18) + Utf8ToSjis("： ") + value;
    };
    std::vector<std::string> lines;
    lines.push_back(line("延べ字数", ThousandsText(stats.tokens)));
    lines.push_back(line("異なり字数", ThousandsText(stats.distinct)));
    for (std::size_t i = 0; i < kCoverageShares.size(); ++i) {
        const std::string label = std::to_string(kCoverageShares[i]) + "%を占める字数";
        lines.push_back(line(label.c_str(), ThousandsText(stats.coverage[i])));
    }
    if (const std::string shares = KanjiSharesText(stats); !shares.empty()) {
        lines.push_back(line("漢字の区分", shares));
    }
    int kinds = 0;
    std::string read;
    for (const auto& [encoding, files] : encodings) {
        // Encodings without files neither print nor raise kinds, so 10 files in one encoding and 0
        // in another add no line.
        if (files > 0) {
            read += (kinds++ == 0 ? "" : ", ") + std::string(EncodingName(encoding)) + " " + ThousandsText(files);
        }
    }
    if (kinds > 1) {
        lines.push_back(line("文字コード", read));
    }
    return lines;
}

}  // namespace kazoemi
