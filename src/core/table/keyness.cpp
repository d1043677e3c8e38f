// SPDX-License-Identifier: MIT
#include "table/keyness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "table/gridcells.h"

namespace kazoemi {
namespace {

// Products of two counts, which pass 64 bits for large corpora.
__extension__ using Wide = __int128;

constexpr std::array<double, 4> kCriticalValues{3.84, 6.63, 10.83, 15.13};

// a ln(a / e), 0 when a is 0.
double logLikelihoodTerm(double a, double e)
{
    return a > 0 ? a * std::log(a / e) : 0.0;
}

// The denominator of the shares: the regular entries and the outside ones together, whatever the
// display filter later hides.
std::int64_t wholeCount(const CharCatalogue& catalogue)
{
    std::int64_t total = 0;
    for (const CharEntry& e : catalogue.entries()) {
        total += e.count;
    }
    for (const CharEntry* e : catalogue.OutsideEntries()) {
        total += e->count;
    }
    return total;
}

// Zero counts are left out, so a code point missing from the map means the same as a count of 0.
std::map<char32_t, std::int64_t> outsideCounts(const CharCatalogue& catalogue)
{
    std::map<char32_t, std::int64_t> counts;
    for (const CharEntry* e : catalogue.OutsideEntries()) {
        if (e->count > 0) {
            counts[e->codePoint] = e->count;
        }
    }
    return counts;
}

}  // namespace

// a and b are one character's counts, c and d the totals of their surveys. Both totals are
// divisors and must not be 0; CompareCatalogues returns before calling this when either is.
KeynessRow KeynessOf(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    KeynessRow row;
    row.study = a;
    row.reference = b;
    const double da = static_cast<double>(a);
    const double db = static_cast<double>(b);
    const double dc = static_cast<double>(c);
    const double dd = static_cast<double>(d);
    row.studyPerMillion = da / dc * 1e6;
    row.referencePerMillion = db / dd * 1e6;
    // The counts expected if both surveys shared one rate. With a = 30, b = 10 and c = d = 1000
    // both are 20, and G2 is 2 * (30 ln 1.5 + 10 ln 0.5), about 10.47.
    const double e1 = dc * (da + db) / (dc + dd);
    const double e2 = dd * (da + db) / (dc + dd);
    row.g2 = 2 * (logLikelihoodTerm(da, e1) + logLikelihoodTerm(db, e2));
    row.significance = static_cast<int>(
        std::count_if(kCriticalValues.begin(), kCriticalValues.end(), [&](double v) { return row.g2 >= v; }));
    // A count of 0 is taken as 0.5 to keep the logarithm finite: 8 against 0 in equal totals gives
    // log2(16) = 4.
    row.logRatio = std::log2(((a > 0 ? da : 0.5) / dc) / ((b > 0 ? db : 0.5) / dd));
    row.percentDiff = b > 0 ? (da / dc - db / dd) / (db / dd) * 100 : std::numeric_limits<double>::infinity();
    // By the exact products, so that equal shares are equal whatever the rounding.
    const Wide study = static_cast<Wide>(a) * d;
    const Wide reference = static_cast<Wide>(b) * c;
    row.direction = study > reference ? 1 : study < reference ? -1 : 0;
    return row;
}

KeynessTable CompareCatalogues(const CharCatalogue& study, const CharCatalogue& reference, CharCatalogue& either,
                               const KeynessOptions& options, const KanjiLevels* levels)
{
    KeynessTable table;
    table.studyTotal = wholeCount(study);
    table.referenceTotal = wholeCount(reference);
    if (table.studyTotal <= 0 || table.referenceTotal <= 0) {
        return table;
    }

    // The rows are those the table of both surveys together would show.
    either.ResetCatalogue();
    for (std::size_t i = 0; i < kCatalogueSize; ++i) {
        either.entries()[i].count = study.entries()[i].count + reference.entries()[i].count;
    }
    const std::map<char32_t, std::int64_t> studyOutside = outsideCounts(study);
    const std::map<char32_t, std::int64_t> referenceOutside = outsideCounts(reference);
    for (const auto* counts : {&studyOutside, &referenceOutside}) {
        for (const auto& [codePoint, count] : *counts) {
            either.OutsideEntry(codePoint).count += count;
        }
    }
    DisplayList list;
    PlainGridCells grid;
    // Only the list is read afterwards; the grid is there because the call fills one.
    BuildDisplayList(either, options.filter, list, grid, levels);

    const auto countIn = [](const CharCatalogue& catalogue, const std::map<char32_t, std::int64_t>& outside,
                            const CharEntry& e) -> std::int64_t {
        // The entry's own count is the sum of both surveys, so each survey's share of it is looked
        // up again.
        if (e.codePoint != 0) {
            const auto found = outside.find(e.codePoint);
            return found == outside.end() ? 0 : found->second;
        }
        return catalogue.EntryOf(e.code)->count;
    };
    for (const CharEntry* e : list.CodeOrder) {
        KeynessRow row = KeynessOf(countIn(study, studyOutside, *e), countIn(reference, referenceOutside, *e),
                                   table.studyTotal, table.referenceTotal);
        // G2 has no sign, so this drops weak differences in both directions.
        if (row.g2 < options.minG2) {
            continue;
        }
        // The row keeps a pointer into `either`, which must therefore outlive the returned table
        // unchanged.
        row.entry = e;
        table.rows.push_back(row);
    }
    const bool byRatio = options.sort == KeynessSort::Ratio;
    // Largest first; ties stay in code order because the sort is stable. By ratio, characters
    // favoured by the reference sink to the end, while G2 mixes both directions.
    std::stable_sort(table.rows.begin(), table.rows.end(), [&](const KeynessRow& x, const KeynessRow& y) {
        return byRatio ? x.logRatio > y.logRatio : x.g2 > y.g2;
    });
    return table;
}

const char* SignificanceMarks(int significance)
{
    static constexpr std::array<const char*, 5> kMarks{"", "*", "**", "***", "****"};
    return kMarks[static_cast<std::size_t>(std::clamp(significance, 0, 4))];
}

}  // namespace kazoemi
