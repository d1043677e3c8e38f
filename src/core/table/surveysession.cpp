// SPDX-License-Identifier: MIT
#include "table/surveysession.h"

#include <algorithm>
#include <thread>

namespace kazoemi {

// Keeps one survey's display list and result table in step and answers searches, exports and
// statistics from them. rebuild() fills and sorts m_list, then derives m_table from it. Searches
// read m_list while exports read m_table, so a found row matches the exported one only because
// both come from the same rebuild.
std::string SearchAnswer::text() const
{
    switch (outcome) {
    case Outcome::Found:
        return FoundText(row);
    case Outcome::NotFound:
        return NotFoundText();
    case Outcome::Invalid:
        break;
    }
    return SearchErrorText();
}

bool SurveySession::rebuild(const DisplayFilter& filter, const SortSettings& sort, std::int64_t totalCount)
{
    if (!BuildDisplayList(m_catalogue, filter, m_list, m_levels)) {
        // Only the table is reset here, and empty() looks at its rows; m_list stays as
        // BuildDisplayList left it.
        m_table = ResultTable{};
        m_table.total = totalCount;
        return false;
    }
    SortDisplayList(m_list, sort);
    m_table = BuildResultTable(m_list, sort, totalCount, m_levels);
    return true;
}

SearchAnswer SurveySession::find(SearchMethod method, std::string_view utf8Word) const
{
    const std::optional<SearchTarget> target = SearchTargetOf(method, utf8Word);
    // A word without a target gives the default answer, Invalid with row 0, which keeps it apart
    // from NotFound.
    return target ? find(*target) : SearchAnswer{};
}

SearchAnswer SurveySession::find(const SearchTarget& target) const
{
    const std::int64_t row = FindSearchRow(m_list, target);
    return {row > 0 ? SearchAnswer::Outcome::Found : SearchAnswer::Outcome::NotFound, row};
}

std::string SurveySession::exportText(ExportOptions options) const
{
    // The options are a by-value copy: a summary set by the caller is replaced, but the caller's
    // object stays unchanged.
    options.summary = m_summary;
    return ExportText(options, m_table);
}

void SurveySession::exportTo(const std::string& path, ExportOptions options) const
{
    options.summary = m_summary;
    ExportTable(path, options, m_table);
}

std::vector<std::string> SurveySession::statsLines(const std::map<InputEncoding, int>& encodings) const
{
    return TableStatsLines(stats(), encodings);
}

bool SurveySession::KanjidicWanted(const std::array<bool, kGridColumns>& columns, const DisplayFilter& filter)
{
    return columns[kGridLevel] || columns[kGridNewsRank] ||
           !(filter.Kyouiku && filter.Jouyou && filter.Jinmei && filter.Hyougai);
}

int SurveySession::DefaultJobs()
{
    // hardware_concurrency() may return 0 when the number is unknown; the maximum keeps at least
    // one job.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kazoemi
