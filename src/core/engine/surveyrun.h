// SPDX-License-Identifier: MIT
#pragma once
// A survey run over the input paths: resets the counts, scans every file, writes the per-file
// reports and the summary, and computes the figures the result table is built from.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/filescan.h"
#include "engine/inputencoding.h"
#include "engine/surveyrecord.h"
#include "engine/surveyview.h"
#include "engine/tallies.h"

namespace kazoemi {

// Per-group numbers of distinct used characters of the last run, and the sum of all counts.
struct UsedCounts {
    std::int64_t kanji1 = 0;
    std::int64_t kanji2 = 0;
    std::int64_t otherFull = 0;  // double-byte, neither level of kanji, ideographic space excluded
    std::int64_t ascii = 0;      // codes 33..126
    std::int64_t kana = 0;       // half-width kana and voiced pairs
    std::int64_t outside = 0;    // characters CP932 cannot hold (files read in other encodings)
    std::int64_t totalCount = 0;  // those included

    bool operator==(const UsedCounts&) const = default;
};

struct SurveyState {
    // File-system paths of the run, in the order the window put them.
    std::vector<std::string> paths;
    std::int64_t totalSize = 0;
    UsedCounts used;
    HalfWidthTally totalHalf;
    FullWidthTally totalFull;
    HalfWidthTally fileHalf;
    FullWidthTally fileFull;
    // Characters CP932 cannot hold, summed over the processed files of the run (files read in
    // other encodings).
    std::int64_t totalOutside = 0;
    // The date and time written into the report heading; local time unless replaced.
    std::function<std::tm()> now;
    // What the heading of the last run showed: now() when it started, or a played-back record's.
    std::tm heading{};
};

// What a run ended by Survey::cancel() throws; what() is CP932 text ("調査を中止しました").
class RunCancelled : public std::runtime_error {
public:
    RunCancelled();
};

class Survey {
public:
    // `catalogue` must outlive the survey.
    Survey(CharCatalogue& catalogue, SurveyView& view, std::size_t chunkSize = kDefaultChunkSize,
           FileOpener& opener = DefaultFileOpener());

    SurveyState& state() { return m_state; }
    const SurveyState& state() const { return m_state; }
    CharCatalogue& catalogue() { return m_catalogue; }
    bool running() const { return m_running; }

    // The whole request: lists the files, shows the busy cursor, runs SurveyFiles, rebuilds the
    // table after a run that processed a file, and saves the progress log, also after a run that
    // failed. A SystemError from the scan or the log file passes through after the clean-up; when
    // several steps fail, the first failure is the one that passes (memory that ran out, not the
    // log that could then not be saved).
    void RunSurvey();
    // The run over all paths; true when at least one file was processed. The summary is written
    // also when a failure ends the run early; the failure then passes through.
    bool SurveyFiles();
    // Fills state().used from the catalogue.
    void ComputeUsedCounts();

    // Ends the run under way before its next file, from any thread (a window's 中止, Python's
    // Ctrl-C): the run then ends as a failed one does, its summary written, with RunCancelled, and
    // keeps no record, and RunSurvey saves no progress log of it. A cancel asked for while no run is
    // going ends the next one at its start.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    // Forgets a cancel asked for while no run was going (a window's 中止 that came as its run
    // ended), so that the next run goes through. Only while no run is going.
    void clearCancel() { m_cancel.store(false, std::memory_order_relaxed); }

    // Plays a finished run back as RunSurvey would run it over the record's files, in the record's
    // mode, with the record's heading date: the view sees the same report, progress log, events and
    // table, byte for byte, and the catalogue ends with the record's counts. No file is read.
    void ReplaySurvey(const SurveyRecord& record);

    // Whether the next runs keep what record() needs: each file's outcome, tallies and progress
    // lines (a few hundred bytes a file besides its log lines). Off by default.
    void setKeepRecord(bool keep) { m_keep = keep; }
    // The last run as a record, when it was kept and the run went through every file (a run ended
    // by a failure has none).
    std::optional<SurveyRecord> record() const;
    // The same, with the files' records moved out of the survey rather than copied (their log
    // lines are most of a record): for a caller that keeps the record and is done with the
    // survey. The survey has no record after it.
    std::optional<SurveyRecord> takeRecord();
    // Whether record() has a value, without building it.
    bool hasRecord() const { return m_recording && m_finished; }

    // Number of processed and failed files of the last run.
    int processedFiles() const { return m_processed; }
    int errorFiles() const { return m_errors; }

    // Files read and counted at the same time (at least 1, the default). With more than one, worker
    // threads read and count files ahead of their turn (at most 16 per job ahead; never more
    // threads than files, nor than twice the cores: see UsefulJobs), and the run takes them in
    // order: the report, the progress log, the totals and the events the view sees are those of a
    // run with one job. The opener is then called from the worker threads, and a file that changes
    // while the run is under way may be seen as it was before its turn. Memory running out for the
    // workers ends the run (OutOfMemoryError). A file of 16 MiB or more is counted in parts by the
    // jobs that are free (see FileScanner::SetJobs), with the same results.
    void setJobs(int jobs) { m_jobs = jobs < 1 ? 1 : jobs; }
    int jobs() const { return m_jobs; }

    // How the files of the next runs are read: Shift_JIS (the default, and the report and log as
    // they always were), Auto, or a named encoding. Outside Shift_JIS mode each file's report
    // names the encoding it was read in, and every category block counts the characters CP932
    // cannot hold (see WriteFileReport).
    void setInputEncoding(InputEncoding encoding) { m_encoding = encoding; }
    InputEncoding inputEncoding() const { return m_encoding; }
    // What of the files of the next runs is counted: all their bytes (Plain, the default), the
    // text of their markup (Aozora, Html) or whichever each file turns out to need (Auto). A file
    // read through its markup gets report lines saying what leaving it out changed (see
    // WriteMarkupReport).
    void setTextMode(TextMode mode) { m_textMode = mode; }
    TextMode textMode() const { return m_textMode; }
    // Whether the next runs count n-grams, and of how many characters (2 or 3; 0, the default:
    // none). A played-back record brings its own.
    void setNgrams(int length) { m_ngramLength = length; }
    int ngramLength() const { return m_ngramLength; }
    // The n-grams of the last run (length() 0 when it counted none; none of a run that ended
    // early, whose read-ahead threads may have counted files past its end).
    const NgramTable& ngrams() const { return m_ngrams; }

    // What the last run read in: inputEncoding() then, or a played-back record's mode.
    InputEncoding runEncoding() const { return m_runEncoding; }

    // What the last run made of each path, in list order: the outcome, and for a processed file
    // the encoding it was read in.
    const std::vector<ScanResult>& fileResults() const { return m_results; }
    // In Shift_JIS mode, the files of the last run that plainly are in another encoding (see
    // ScanResult::lookalike), by that encoding; empty in other modes.
    const std::map<InputEncoding, int>& lookalikes() const { return m_lookalikes; }

private:
    // The files of the run, one by one, from the first to the last or to a failure.
    void scanFiles();
    // The closing steps of SurveyFiles: the summary, the view put back, the used counts.
    void closeRun();
    // The report block of a processed file.
    void writeFileReport(const std::string& path, const ScanResult& result, const HalfWidthTally& half,
                         const FullWidthTally& full, const LineSink& report) const;
    void writeHeading();
    void writeSummary();

    CharCatalogue& m_catalogue;
    SurveyView& m_view;
    std::size_t m_chunkSize;
    FileOpener& m_opener;
    std::shared_ptr<BufferPool> m_pool;  // the read buffers of the run's scanners
    FileScanner m_scanner;
    SurveyState m_state;
    int m_jobs = 1;
    int m_ngramLength = 0;
    NgramTable m_ngrams;  // also where the run's own scanner adds each file's
    std::vector<std::unique_ptr<NgramTable>> m_threadNgrams;  // the read-ahead threads' scanners'
    InputEncoding m_encoding = InputEncoding::Sjis;
    InputEncoding m_runEncoding = InputEncoding::Sjis;
    TextMode m_textMode = TextMode::Plain;
    const SurveyRecord* m_replay = nullptr;  // during ReplaySurvey only
    bool m_keep = false;
    bool m_recording = false;  // the last run kept its files' records
    bool m_finished = false;  // the last run went through every file
    std::vector<FileRecord> m_records;
    std::vector<ScanResult> m_results;
    std::map<InputEncoding, int> m_lookalikes;
    int m_processed = 0;
    int m_errors = 0;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
};

// "    1999/04/01  9:05": the report heading's date line.
std::string HeadingDateLine(const std::tm& when);

// The file-name part of a path: the text after its last "/".
std::string FileNamePart(const std::string& path);

// The files of a run in Shift_JIS mode that plainly are in another encoding (Survey::lookalikes()),
// for the window's status line, in Japanese (CP932), with what to do about it:
// "UTF-8 と見られるファイルが 2 個、EUC-JP と見られるファイルが 1 個あります（入力文字コードを
// 自動判別にすると、その文字コードで読みます）"; empty when there are none.
std::string LookalikeNotice(const std::map<InputEncoding, int>& lookalikes);

// The processed files of a run (Survey::fileResults()) by the encoding they were read in.
std::map<InputEncoding, int> EncodingsRead(const std::vector<ScanResult>& results);

}  // namespace kazoemi
