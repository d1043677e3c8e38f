// SPDX-License-Identifier: MIT
#pragma once
// A survey saved to a file: a SQLite database that sqlite3 or pandas can open as well as kazoemi
// (its tables are described in docs/survey-file.md). Each file carries its format's number; a
// file of a newer format is refused rather than half read.
#include <string>
#include <string_view>

#include "engine/surveyrecord.h"

namespace kazoemi {

// The newest format this program writes and reads.
// Format 4 adds the table `markup`, what leaving out the markup of files read through it changed
// (with or without the n-grams of format 3); a survey with no such file is written as format 3 or
// 2 as before, which older programs read.
// Format 3 is format 2 with the n-grams of a run that counted them (`survey.ngram_length`, the
// `ngrams` table); a survey without n-grams is written as format 2, as it always was, so older
// programs still read it. Format 2 carries a digest of its content and the characters themselves
// in `chars.char`; format 1 files (no digest, the table's labels there) are read as well.
inline constexpr int kSurveyFileFormat = 4;
inline constexpr int kSurveyFileFormatWithNgrams = 3;
inline constexpr int kSurveyFileFormatWithoutNgrams = 2;

// Writes `record` to `path`. The database is built in one transaction in a new file beside `path`
// and then put in its place, so a failure at any point (a full disk, a crash) leaves `path` as it
// was: the old survey or nothing, never a torn file. Throws SystemError (CP932 text) on failure.
void SaveSurvey(const SurveyRecord& record, const std::string& path);

// Reads a survey saved by SaveSurvey. Throws SystemError (CP932 text) for a file that cannot be
// read, that is no saved survey, that is damaged, or that a newer program wrote. A survey is
// believed only when it proves itself: its pages pass SQLite's quick check, its content matches
// its digest, and every value is in range and agrees with the others (docs/survey-file.md); the
// first thing found wrong refuses the file, with what it is. Throws std::bad_alloc when memory
// runs out, here and in every function below.
SurveyRecord LoadSurvey(const std::string& path);

// The bytes of a saved survey, made and read in memory: how a survey travels between processes
// (pickled for another Python process, a Dask worker's result). Throws as LoadSurvey does.
std::string SurveyBytes(const SurveyRecord& record);
SurveyRecord SurveyFromBytes(std::string_view bytes);

// "かぞえみの調査ファイルではありません": what a file that is no saved survey is refused with.
std::string NotASurveyText();

}  // namespace kazoemi
