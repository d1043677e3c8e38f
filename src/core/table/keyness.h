// SPDX-License-Identifier: MIT
#pragma once
// Two surveys side by side: which characters a study corpus uses more or less than a reference
// corpus, by the measures corpus linguists use for keywords, here for characters.
//
// For a character counted a times in the study (c characters in all) and b times in the
// reference (d in all), with the expected counts E1 = c(a+b)/(c+d) and E2 = d(a+b)/(c+d):
//   G²         2 (a ln(a/E1) + b ln(b/E2)), a zero count adding nothing (log-likelihood);
//   Log Ratio  log2((a/c) / (b/d)), a zero count taken as 0.5 so that the ratio is finite
//              (Hardie's adjustment); its sign is the direction, each unit a doubling;
//   %DIFF      (a/c - b/d) / (b/d) × 100, +infinity when b is 0.
// c and d are the surveys' whole counts (what the table's shares are shares of), whatever rows a
// filter shows.
#include <cstdint>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/kanjilevels.h"

namespace kazoemi {

struct KeynessRow {
    // The character, as an entry of the catalogue given to CompareCatalogues as `either`.
    const CharEntry* entry = nullptr;
    std::int64_t study = 0;
    std::int64_t reference = 0;
    double studyPerMillion = 0;
    double referencePerMillion = 0;
    double g2 = 0;
    // How many of the critical values 3.84, 6.63, 10.83, 15.13 (p < 0.05, 0.01, 0.001, 0.0001 at
    // one degree of freedom) G² reaches: 0 to 4.
    int significance = 0;
    double logRatio = 0;
    double percentDiff = 0;
    // +1 used more in the study than in the reference (by share), -1 less, 0 the same share.
    int direction = 0;
};

enum class KeynessSort {
    G2,     // the largest G² first
    Ratio,  // the largest Log Ratio first, so the most over-used lead and the most under-used end
};

struct KeynessOptions {
    DisplayFilter filter;
    KeynessSort sort = KeynessSort::G2;
    double minG2 = 0;  // rows below it are left out
};

struct KeynessTable {
    std::int64_t studyTotal = 0;
    std::int64_t referenceTotal = 0;
    std::vector<KeynessRow> rows;
};

// The keyness of every character counted in either survey that `options` lets through. `study`
// and `reference` hold the two surveys' counts; `either` is a catalogue of the caller's, which
// gets their sums and which the rows point into (it must outlive the table). Equal keys keep the
// catalogue's order (code order, then code points).
KeynessTable CompareCatalogues(const CharCatalogue& study, const CharCatalogue& reference, CharCatalogue& either,
                               const KeynessOptions& options, const KanjiLevels* levels = nullptr);

// The measures of one pair of counts, for totals c and d (each > 0).
KeynessRow KeynessOf(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

// "*", "**", "***", "****" for a significance of 1..4; "" for 0.
const char* SignificanceMarks(int significance);

}  // namespace kazoemi
