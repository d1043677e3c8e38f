// SPDX-License-Identifier: MIT
#include "engine/surveyrun.h"

#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "engine/readahead.h"
#include "engine/surveyreport.h"
#include "util/datetimetext.h"
#include "util/sjistext.h"
#include "util/thousandstext.h"

namespace kazoemi {
namespace {

std::tm localNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm result{};
    // localtime_r fills the caller's own struct, so a call in another thread cannot overwrite the
    // result.
    localtime_r(&t, &result);
    return result;
}

// Runs one step of the clean-up after a run. It never throws: a failure of its own is kept in
// `first` only when nothing failed before, so that the failure that ended the run is the one
// reported, and no failure is thrown while another is on its way.
template <typename F>
void keepFirstFailure(std::exception_ptr& first, F step) noexcept
{
    try {
        step();
    } catch (...) {
        if (!first) {
            first = std::current_exception();
        }
    }
}

}  // namespace

RunCancelled::RunCancelled() : std::runtime_error(Utf8ToSjis("調査を中止しました")) {}

std::string HeadingDateLine(const std::tm& when)
{
    return "    " + DateTimeText(when);
}

std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // "/data/a.txt" has its last slash at index 5 and gives "a.txt". A path without a slash comes
    // back whole, and one that ends in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Survey::Survey(CharCatalogue& catalogue, SurveyView& view, std::size_t chunkSize, FileOpener& opener)
    : m_catalogue(catalogue), m_view(view), m_chunkSize(chunkSize), m_opener(opener),
      // As many chunk buffers kept as there can be threads reading large files at once.
      m_pool(std::make_shared<BufferPool>(std::max(chunkSize, kTextCheckBytes) *
                                          static_cast<std::size_t>(UsefulJobs(1 << 20)))),
      m_scanner(catalogue, chunkSize, opener, InputEncoding::Sjis, m_pool)
{
    m_state.now = localNow;
}

void Survey::RunSurvey()
{
    std::vector<std::string> names;
    names.reserve(m_state.paths.size());
    for (const std::string& path : m_state.paths) {
        names.push_back(PathText(FileNamePart(path)));
    }
    m_view.SetInputFiles(names);
    m_view.SetFilesTitle(Utf8ToSjis("入力ファイル一覧  ") + std::to_string(names.size()) + " file");

    m_view.SetBusyCursor(true);
    m_running = true;
    std::exception_ptr failure;
    bool processed = false;
    keepFirstFailure(failure, [&] { processed = SurveyFiles(); });
    if (!failure && processed) {
        keepFirstFailure(failure, [this] { m_view.RebuildResultTable(); });
    }
    // The log is saved after every run, also one that ended early (then the failure goes on to be
    // reported), but one the user cancelled: half a run in the log would pass for a whole one.
    bool cancelled = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RunCancelled&) {
            cancelled = true;
        } catch (...) {
        }
    }
    if (!cancelled) {
        keepFirstFailure(failure, [this] { m_view.SaveProgressLog(); });
    }
    m_running = false;
    keepFirstFailure(failure, [this] { m_view.SetBusyCursor(false); });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool Survey::SurveyFiles()
{
    ResetTallies(m_state.totalHalf, m_state.totalFull);
    m_catalogue.ResetCatalogue();
    m_state.totalSize = 0;
    m_state.totalOutside = 0;
    m_results.clear();
    m_lookalikes.clear();
    m_records.clear();
    m_recording = m_keep;
    m_finished = false;
    m_runEncoding = m_replay != nullptr ? m_replay->mode : m_encoding;
    if (m_replay != nullptr) {
        LoadCounts(*m_replay, m_catalogue);
        LoadNgrams(*m_replay, m_ngrams);
    } else {
        m_ngrams.Reset(m_ngramLength);
    }
    m_scanner.SetNgrams(m_ngrams.length());
    m_scanner.SetNgramTotals(&m_ngrams);
    m_threadNgrams.clear();
    m_scanner.SetInputEncoding(m_runEncoding);
    m_scanner.SetTextMode(m_textMode);
    // A large file met while no other file is read ahead is counted in parts by the jobs.
    m_scanner.SetJobs(m_jobs);
    m_state.used = UsedCounts{};
    m_view.ClearReport();
    m_processed = 0;
    m_errors = 0;
    m_view.ClearProgress();

    m_view.BeginReportUpdate();
    writeHeading();

    const int total = static_cast<int>(m_state.paths.size());
    m_view.ShowProgressBar(true);
    m_view.ShowFileCounter(true);
    m_view.SetProgressMax(total);
    m_view.SetProgressPosition(0);

    // The closing steps run also when a failure ends the loop early, with the figures reached;
    // the failure that ended it is the one reported, whatever the closing steps meet.
    std::exception_ptr failure;
    try {
        scanFiles();
        m_finished = true;
    } catch (...) {
        failure = std::current_exception();
        // The read-ahead threads may have counted files past the end.
        m_ngrams.Reset(m_ngrams.length());
        m_threadNgrams.clear();
    }
    // The buffers of the run's large files go back to the system; the next run makes its own.
    m_pool->Release();
    keepFirstFailure(failure, [this] { closeRun(); });
    m_cancel.store(false, std::memory_order_relaxed);  // asked for this run, which is over
    if (failure) {
        std::rethrow_exception(failure);
    }
    return m_processed > 0;
}

void Survey::scanFiles()
{
    const int total = static_cast<int>(m_state.paths.size());
    const LineSink report = [this](const std::string& line) { m_view.AppendReport(line); };
    // The file's record, when records are kept, gathers the file's own progress lines.
    FileRecord* kept = nullptr;
    const LineSink progress = [this, &kept](const std::string& line) {
        m_view.AppendProgress(line);
        if (kept != nullptr) {
            kept->log.push_back(line);
        }
    };
    static const std::string doneLine = Utf8ToSjis("・・・終了");

    // With more than one job the files are read ahead, and each file's thread also folds its
    // counts into a sheet of its own and makes its report block; everything that depends on the
    // files' order still happens here, in order. On a failure the workers are stopped as this
    // returns, before the closing steps run.
    std::optional<ReadAhead> ahead;
    if (m_jobs > 1 && total > 1 && m_replay == nullptr) {
        const bool wantsReport = m_view.WantsReport();
        const FileFinisher finish = [this, wantsReport](std::size_t index, ScannedFile& file) {
            file.report.lines.clear();
            file.report.bytes.clear();
            if (!wantsReport || file.failure || file.result.outcome != FileOutcome::Processed) {
                return;
            }
            try {
                writeFileReport(m_state.paths[index], file.result, file.counts.half(), file.counts.full(),
                                [&file](const std::string& line) { file.report.lines.push_back(line); });
                m_view.PrepareReportBlock(file.report);
            } catch (const std::bad_alloc&) {
                file.failure = std::make_exception_ptr(OutOfMemoryError());
            } catch (...) {
                // A worker's thread must not end in an exception; the run thread throws it in turn.
                file.failure = std::current_exception();
            }
        };
        try {
            // The workers' scanners only read the catalogue's fixed table, never its counts.
            ahead.emplace(
                m_state.paths, m_jobs, m_scanner,
                [this] {
                    auto scanner =
                        std::make_unique<FileScanner>(m_catalogue, m_chunkSize, m_opener, m_runEncoding, m_pool);
                    scanner->SetTextMode(m_textMode);
                    scanner->SetNgrams(m_ngrams.length());
                    m_threadNgrams.push_back(std::make_unique<NgramTable>());
                    scanner->SetNgramTotals(m_threadNgrams.back().get());
                    return scanner;
                },
                finish, true);
        } catch (const std::system_error&) {
            // No threads to be had: the run goes on with one job, which counts every file again.
            // What the workers that did start counted is dropped with them, n-grams included.
            m_threadNgrams.clear();
        }
    }
    // The files whose counts the catalogue takes from the read-ahead's sheets at the end.
    std::size_t taken = 0;
    try {
        for (int i = 0; i < total; ++i) {
            if (m_cancel.load(std::memory_order_relaxed)) {
                throw RunCancelled();
            }
            const std::string& path = m_state.paths[static_cast<std::size_t>(i)];
            const std::string counter = std::to_string(i + 1) + " / " + std::to_string(total);
            m_view.SetFileCounterText(counter);
            ResetTallies(m_state.fileHalf, m_state.fileFull);
            m_view.AppendProgress("---  " + counter + " --- " + PathText(path));
            m_view.ProcessPendingEvents();
            if (m_recording) {
                kept = &m_records.emplace_back();
                kept->path = path;
            }

            ScanResult result;
            ScannedFile* scanned = nullptr;
            if (m_replay != nullptr) {
                // The catalogue already holds the record's counts; the file brings its lines and
                // tallies.
                const FileRecord& file = m_replay->files[static_cast<std::size_t>(i)];
                for (const std::string& line : file.log) {
                    progress(line);
                }
                result = file.result;
                m_state.fileHalf = file.half;
                m_state.fileFull = file.full;
            } else if (ahead) {
                scanned = &ahead->Take(static_cast<std::size_t>(i));
                for (const std::string& line : scanned->log) {
                    progress(line);
                }
                if (scanned->failure) {
                    std::rethrow_exception(scanned->failure);
                }
                result = scanned->result;
                if (result.outcome == FileOutcome::Processed) {
                    // Its counts are in a sheet; the file's tallies start from zero.
                    m_state.fileHalf = scanned->counts.half();
                    m_state.fileFull = scanned->counts.full();
                }
                taken = static_cast<std::size_t>(i) + 1;
            } else {
                result = m_scanner.ScanFile(path, m_state.fileHalf, m_state.fileFull, progress, static_cast<std::size_t>(i));
            }
            m_results.push_back(result);
            if (kept != nullptr) {
                kept->result = result;
                kept->half = m_state.fileHalf;
                kept->full = m_state.fileFull;
                kept = nullptr;
            }
            if (result.lookalike != InputEncoding::Sjis) {
                ++m_lookalikes[result.lookalike];
            }
            if (result.outcome == FileOutcome::Processed) {
                ++m_processed;
                // Replayed tallies come from a record, which may hold anything: a total past the
                // 64-bit range ends the run rather than being reported wrapped.
                if (!AddCount(m_state.totalSize, result.size) ||
                    !AddCount(m_state.totalOutside, result.outsideCp932)) {
                    throw CountOverflowError();
                }
                m_view.AppendProgress(doneLine);
                if (scanned != nullptr && (!scanned->report.lines.empty() || !scanned->report.bytes.empty())) {
                    m_view.AppendReportBlock(scanned->report);
                } else {
                    writeFileReport(path, result, m_state.fileHalf, m_state.fileFull, report);
                }
                if (!AddTallies(m_state.fileHalf, m_state.fileFull, m_state.totalHalf, m_state.totalFull)) {
                    throw CountOverflowError();
                }
            } else {
                ++m_errors;
                if (!result.reason.empty()) {
                    m_view.ShowFileError(path, result.reason);
                }
            }
            m_view.StepProgress();
        }
    } catch (...) {
        if (ahead) {
            // The counts of the files taken before the failure, as one job would have left them;
            // the failure that ended the run is the one that passes.
            try {
                ahead->FoldInto(m_catalogue, taken);
            } catch (...) {
            }
        }
        throw;
    }
    if (ahead) {
        ahead->FoldInto(m_catalogue, taken);
    }
    // Every file is taken: the read-ahead threads are done, and what they counted is the run's.
    ahead.reset();
    for (const std::unique_ptr<NgramTable>& counted : m_threadNgrams) {
        m_ngrams.Add(std::move(*counted));
    }
    m_threadNgrams.clear();
}

void Survey::writeFileReport(const std::string& path, const ScanResult& result, const HalfWidthTally& half,
                             const FullWidthTally& full, const LineSink& report) const
{
    if (m_runEncoding == InputEncoding::Sjis) {
        WriteFileReport(path, result.size, half, full, report);
    } else {
        WriteFileReport(path, result.size, half, full, result.encoding, result.outsideCp932, report);
    }
    WriteMarkupReport(result.markup, report);
}

void Survey::closeRun()
{
    // Written while the report update is still open, so it has to stay ahead of EndReportUpdate.
    writeSummary();
    m_view.ShowReportStart();
    m_view.EndReportUpdate();
    m_view.ShowProgressBar(false);
    m_view.ShowFileCounter(false);
    // With no file processed, the used counts stay at the zeros set when the run began.
    if (m_processed > 0) {
        ComputeUsedCounts();
    }
    // One invalid byte in a processed file or one file in error is enough to bring the log page
    // up.
    if (m_state.totalHalf.invalid + m_errors > 0) {
        m_view.ShowProgressLogPage();
    }
    m_view.SetStatusText(Utf8ToSjis("・・・調査終了"));
}

void Survey::writeHeading()
{
    m_view.AppendReport(std::string(60, '*'));
    m_view.AppendReport(PadLeft(Utf8ToSjis("ことば勘定帳"), 30));
    // The clock is asked once and the answer kept, so that a record taken later carries the very
    // time the report shows.
    m_state.heading = m_replay != nullptr ? m_replay->heading : m_state.now();
    m_view.AppendReport(HeadingDateLine(m_state.heading));
    m_view.AppendReport(std::string(60, '*'));
}

void Survey::writeSummary()
{
    const LineSink report = [this](const std::string& line) { m_view.AppendReport(line); };
    report(std::string());
    report(std::string(60, '='));
    report(PadLeft(Utf8ToSjis("集計結果"), 20));
    report(std::string(60, '='));
    // This is the length of the list, not the files reached. If the third of 5 files throws, the
    // summary says 5 input files while errors and processed files add up to 2.
    report(Utf8ToSjis("入力ファイル数    ： ") + ThousandsText(static_cast<std::int64_t>(m_state.paths.size())));
    report(Utf8ToSjis("エラーファイル数  ： ") + ThousandsText(m_errors));
    report(Utf8ToSjis("処理ファイル数    ： ") + ThousandsText(m_processed));
    report(Utf8ToSjis("合計サイズ        ： ") + ThousandsText(m_state.totalSize));
    report(Utf8ToSjis("総行数            ： ") + ThousandsText(m_state.totalHalf.lf));
    report(std::string(60, '-'));
    if (m_runEncoding == InputEncoding::Sjis) {
        WriteTallyReport(m_state.totalHalf, m_state.totalFull, report);
    } else {
        WriteTallyReport(m_state.totalHalf, m_state.totalFull, m_state.totalOutside, report);
    }
}

void Survey::ReplaySurvey(const SurveyRecord& record)
{
    m_state.paths.clear();
    m_state.paths.reserve(record.files.size());
    for (const FileRecord& file : record.files) {
        // Paths and record files must match index by index, since scanFiles looks up the record's
        // file by the position of the path. The previous list of paths is lost.
        m_state.paths.push_back(file.path);
    }
    m_replay = &record;
    try {
        RunSurvey();
    } catch (...) {
        // The record belongs to the caller, so the pointer is dropped on both ways out; left set,
        // the next RunSurvey would play back instead of reading files.
        m_replay = nullptr;
        throw;
    }
    m_replay = nullptr;
}

std::optional<SurveyRecord> Survey::record() const
{
    if (!hasRecord()) {
        return std::nullopt;
    }
    SurveyRecord record;
    record.mode = m_runEncoding;
    record.heading = m_state.heading;
    record.files = m_records;
    RecordCounts(m_catalogue, record);
    RecordNgrams(m_ngrams, record);
    return record;
}

std::optional<SurveyRecord> Survey::takeRecord()
{
    if (!hasRecord()) {
        return std::nullopt;
    }
    SurveyRecord record;
    record.mode = m_runEncoding;
    record.heading = m_state.heading;
    record.files = std::move(m_records);
    m_records.clear();
    m_recording = false;
    RecordCounts(m_catalogue, record);
    RecordNgrams(m_ngrams, record);
    return record;
}

void Survey::ComputeUsedCounts()
{
    UsedCounts used;
    for (const CharEntry& entry : m_catalogue.entries()) {
        if (entry.count <= 0) {
            continue;
        }
        if (!AddCount(used.totalCount, entry.count)) {
            throw CountOverflowError();
        }
        const unsigned code = entry.code;
        if (code == 9 || code == 32 || code == 0x8140) {
            continue;
        }
        if (code <= 126) {
            ++used.ascii;
        } else if (code <= 249) {
            ++used.kana;
        } else if (code <= 0x9FFC && (entry.classes & ccKanji1)) {
            ++used.kanji1;
        } else if (entry.classes & ccKanji2) {
            ++used.kanji2;
        } else {
            ++used.otherFull;
        }
    }
    for (const CharEntry* entry : m_catalogue.OutsideEntries()) {
        if (entry->count > 0) {
            if (!AddCount(used.totalCount, entry->count)) {
                throw CountOverflowError();
            }
            ++used.outside;
        }
    }
    m_state.used = used;
}

std::string LookalikeNotice(const std::map<InputEncoding, int>& lookalikes)
{
    std::string text;
    for (const auto& [encoding, files] : lookalikes) {
        if (files <= 0) {
            continue;
        }
        if (!text.empty()) {
            text += "、";
        }
        text += std::string(EncodingName(encoding)) + " と見られるファイルが " + std::to_string(files) + " 個";
    }
    if (text.empty()) {
        return text;
    }
    // The parts are joined in UTF-8 and converted once as a whole; converting them earlier would
    // put CP932 bytes through the conversion a second time.
    return Utf8ToSjis(text + "あります（入力文字コードを自動判別にすると、その文字コードで読みます）");
}

std::map<InputEncoding, int> EncodingsRead(const std::vector<ScanResult>& results)
{
    std::map<InputEncoding, int> read;
    for (const ScanResult& result : results) {
        if (result.outcome == FileOutcome::Processed) {
            // A missing key starts at 0, so each encoding in the result has at least one file, and
            // a run with no processed file gives an empty map.
            ++read[result.encoding];
        }
    }
    return read;
}

}  // namespace kazoemi
