#include "table/tablestats.h"

#include <algorithm>
#include <functional>

#include "util/sjistext.h"
#include "util/thousandstext.h"

namespace kazoemi {

TableStats ComputeTableStats(const DisplayList& list)
{
    TableStats stats;
    std::vector<std::int64_t> counts;
    counts.reserve(list.CodeOrder.size());
    for (const CharEntry* entry : list.CodeOrder) {
        counts.push_back(entry->count);
        stats.tokens += entry->count;
    }
    stats.distinct = static_cast<std::int64_t>(counts.size());
    std::sort(counts.begin(), counts.end(), std::greater<>());

    std::int64_t running = 0;
    std::size_t share = 0;
    for (std::size_t k = 0; k < counts.size() && share < kCoverageShares.size(); ++k) {
        running += counts[k];
        // running / tokens >= p / 100, without rounding: running * 100 >= p * tokens.
        while (share < kCoverageShares.size() && running * 100 >= kCoverageShares[share] * stats.tokens) {
            stats.coverage[share++] = static_cast<std::int64_t>(k) + 1;
        }
    }
    return stats;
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
    int kinds = 0;
    std::string read;
    for (const auto& [encoding, files] : encodings) {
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
