// SPDX-License-Identifier: MIT
#pragma once
// What the window, kazoemi-cli and the Python module share of a survey's table: building it from
// the display conditions and the sort settings, its figures, search, the export and its summary,
// KANJIDIC's rule and the default number of jobs. Each front end keeps only its own part (widgets,
// options, Python types) and drives one session.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/inputencoding.h"
#include "table/charsearch.h"
#include "table/displaylist.h"
#include "table/exporttable.h"
#include "table/kanjilevels.h"
#include "table/resulttable.h"
#include "table/sortrank.h"
#include "table/tablestats.h"

namespace kazoemi {

// The answer to a search word.
struct SearchAnswer {
    enum class Outcome { Invalid, NotFound, Found };
    Outcome outcome = Outcome::Invalid;
    std::int64_t row = 0;  // grid row (1..) when Found

    // CP932: "・・・発見！ No." and the row, "見つかりませんでした" or "検索語が不正です".
    std::string text() const;
};

class SurveySession {
public:
    // The catalogue of the survey, which outlives the session and whose counts the table shows.
    explicit SurveySession(const CharCatalogue& catalogue) : m_catalogue(catalogue) {}

    // KANJIDIC for the 区分 and 新聞順位 columns and the kanji filter; nullptr when it could not
    // be read. It outlives the session.
    void setLevels(const KanjiLevels* levels) { m_levels = levels; }
    const KanjiLevels* levels() const { return m_levels; }

    // Rebuilds the list and the table from the catalogue's counts; `totalCount` is what the
    // shares are shares of. False when nothing qualifies: the table is empty then and the caller
    // tells NoDisplayDataText().
    bool rebuild(const DisplayFilter& filter, const SortSettings& sort, std::int64_t totalCount);

    const DisplayList& list() const { return m_list; }
    const ResultTable& table() const { return m_table; }
    bool empty() const { return m_table.rows.empty(); }

    // The run's figures of a JSON export's summary; set after each run.
    void setSummary(const ExportSummary& summary) { m_summary = summary; }
    // No list and no table, as before the first rebuild: what a run with nothing to show leaves.
    void clear()
    {
        m_list = DisplayList{};
        m_table = ResultTable{};
        m_summary = ExportSummary{};
    }
    const ExportSummary& summary() const { return m_summary; }

    // A search word as a person types it (UTF-8), with the meaning SearchTargetOf gives it.
    SearchAnswer find(SearchMethod method, std::string_view utf8Word) const;
    SearchAnswer find(const SearchTarget& target) const;

    // The export of the table with the session's summary.
    std::string exportText(ExportOptions options) const;
    // Replaces the file at `path` with the export (ExportTable).
    void exportTo(const std::string& path, ExportOptions options) const;

    TableStats stats() const { return ComputeTableStats(m_list, m_levels); }
    // TableStatsLines of the table; `encodings`: processed files by the encoding read in.
    std::vector<std::string> statsLines(const std::map<InputEncoding, int>& encodings) const;

    // True when KANJIDIC is wanted: for the 区分 or 新聞順位 column (`columns`: those shown or
    // exported), or because the filter leaves out a class of kanji.
    static bool KanjidicWanted(const std::array<bool, kGridColumns>& columns, const DisplayFilter& filter);

    // Files read and counted at the same time unless told otherwise: one per core.
    static int DefaultJobs();

private:
    const CharCatalogue& m_catalogue;
    const KanjiLevels* m_levels = nullptr;
    DisplayList m_list;
    ResultTable m_table;
    ExportSummary m_summary;
};

}  // namespace kazoemi
