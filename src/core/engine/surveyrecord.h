// SPDX-License-Identifier: MIT
#pragma once
// What every output of a finished run is built from, kept apart from the files: each file's
// outcome, tallies and progress-log lines in run order, and the catalogue's counts. A record can be
// saved and read again (shell/surveyfile.h), played back through a Survey as if the run had just
// happened (Survey::ReplaySurvey), and merged with the record of the files that follow, which
// gives what one run over all those files gives.
#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/filescan.h"
#include "engine/inputencoding.h"
#include "engine/ngramcounter.h"
#include "engine/tallies.h"

namespace kazoemi {

// One file of a run, in the order of the run.
struct FileRecord {
    std::string path;
    ScanResult result;
    // The file's own category counters (zero unless processed).
    HalfWidthTally half;
    FullWidthTally full;
    // The file's own progress-log lines: those between the run's "--- i / n ---" line and its
    // "・・・終了", which are the run's and written afresh on playback.
    std::vector<std::string> log;

    bool operator==(const FileRecord&) const = default;
};

// A character's totals over the run: by its catalogue code (Shift-JIS code or pseudo code), or by
// code point for one CP932 cannot hold.
struct CharTotal {
    std::uint32_t code = 0;
    std::int64_t count = 0;
    std::int64_t docs = 0;

    bool operator==(const CharTotal&) const = default;
};

// An n-gram's totals over the run, by its key (see NgramCounter).
struct NgramRecordTotal {
    NgramKey key = 0;
    std::int64_t count = 0;
    std::int64_t docs = 0;

    bool operator==(const NgramRecordTotal&) const = default;
};

struct SurveyRecord {
    // How the run read its files: Shift_JIS mode, or any other choice (Auto after a merge of runs
    // that read in different encodings other than Shift_JIS).
    InputEncoding mode = InputEncoding::Sjis;
    // The report heading's date and time (year, month, day, hour, minute, second).
    std::tm heading{};
    std::vector<FileRecord> files;
    // Every catalogue entry counted at least once, in catalogue order.
    std::vector<CharTotal> chars;
    // Every character CP932 cannot hold counted at least once, in ascending code point.
    std::vector<CharTotal> outside;
    // The length of the n-grams the run counted (2 or 3), or 0 when it counted none; each n-gram
    // counted at least once, by key ascending.
    int ngramLength = 0;
    std::vector<NgramRecordTotal> ngrams;

    bool operator==(const SurveyRecord& other) const;
};

// What a playback of the record adds up over its files: the run's size, category totals and
// characters CP932 cannot hold, and the number of processed files.
struct RecordTotals {
    std::int64_t processed = 0;
    std::int64_t size = 0;
    std::int64_t outside = 0;
    HalfWidthTally half;
    FullWidthTally full;
};

// The totals of `record`'s files; none when a sum passes INT64_MAX (a record no run can give).
std::optional<RecordTotals> SumFiles(const SurveyRecord& record);

// What the record's catalogue counts say its files' tallies add up to, in the counters a count
// tells: the tab, the ASCII categories, the half-width kana and voiced pairs, every full-width
// category. The other half-width counters (the other controls, line ends, broken bytes) stay 0:
// no catalogue entry counts them. None when a sum passes INT64_MAX.
struct CountedTallies {
    HalfWidthTally half;
    FullWidthTally full;
};
std::optional<CountedTallies> TalliesOfCounts(const SurveyRecord& record);

// The catalogue's counts, as a record keeps them.
void RecordCounts(const CharCatalogue& catalogue, SurveyRecord& record);
// Sets the catalogue's counts to the record's (every other count to zero). Throws
// std::invalid_argument for a code the catalogue has no entry for.
void LoadCounts(const SurveyRecord& record, CharCatalogue& catalogue);

// The survey's n-grams, as a record keeps them, and back.
void RecordNgrams(const NgramTable& table, SurveyRecord& record);
void LoadNgrams(const SurveyRecord& record, NgramTable& table);

// Why two records cannot be merged; what() is CP932 text.
class MergeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record of one run over the files of `first` followed by those of `second`: files in that
// order, counts and document counts summed (the n-grams' too: runs that counted n-grams of
// different lengths, or counted them and did not, do not merge), with `heading` as its date. Associative, so shards of
// a run can be merged in any tree. Runs in Shift_JIS mode write other reports than runs in any
// other mode, so those two never merge (MergeError); two runs in different other modes merge to
// Auto, whose reports are alike. A count, document count or total of the merge that would pass
// INT64_MAX is a MergeError too, never a wrapped number.
SurveyRecord MergeRecords(const SurveyRecord& first, const SurveyRecord& second, const std::tm& heading);

// The merge of all `records` in order (an empty record in Shift_JIS mode when there are none).
SurveyRecord MergeRecords(const std::vector<SurveyRecord>& records, const std::tm& heading);

}  // namespace kazoemi
