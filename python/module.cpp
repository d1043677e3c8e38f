// SPDX-License-Identifier: MIT
// kazoemi._kazoemi: the survey engine for Python. A Result is a finished survey (run over files,
// read from a saved file or merged); its table, search and export go through the same
// SurveySession as the window's and kazoemi-cli's. The package around it (kazoemi/__init__.py)
// turns the arrays into a DataFrame.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/archivesource.h"
#include "engine/blockloopchoice.h"
#include "engine/charcatalogue.h"
#include "engine/inputencoding.h"
#include "engine/surveyrecord.h"
#include "engine/surveyrun.h"
#include "engine/surveyview.h"
#include "shell/surveyfile.h"
#include "engine/entrychars.h"
#include "table/comparetable.h"
#include "table/displaylist.h"
#include "table/exporttable.h"
#include "table/kanjilevels.h"
#include "table/keyness.h"
#include "table/resulttable.h"
#include "table/sortrank.h"
#include "table/ngramtable.h"
#include "table/surveysession.h"
#include "table/tablestats.h"
#include "util/datetimetext.h"
#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace py = pybind11;
using namespace kazoemi;

void BindWhere(py::module_& m);  // where.cpp

namespace {

InputEncoding encodingNamed(const std::string& name)
{
    if (const std::optional<InputEncoding> chosen = InputEncodingNamed(name)) {
        return *chosen;
    }
    throw py::value_error("encoding='" + name + "': unknown encoding,"
                          " one of sjis, auto, utf-8, utf-16le, utf-16be, euc-jp, iso-2022-jp,"
                          " shift_jis-2004, euc-jis-2004");
}

// KANJIDIC, read once for every table that asks for it (nullptr when it cannot be read). Tables
// are built without the GIL, so from any number of threads at once.
const KanjiLevels* kanjidic(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::optional<KanjiLevels>> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = loaded.find(path);
    if (found == loaded.end()) {
        found = loaded.emplace(path, KanjiLevels::Load(path)).first;
    }
    return found->second ? &*found->second : nullptr;
}

// A finished survey. It is its record; what the record shows is made by playing the record back
// when asked for, so that surveys merged and handed between processes (a Dask tree) are never
// played back on the way: the counts the tables are built from once, kept; the report and the
// log at every call, not kept (their lines take many times the memory of the record's counts).
class Result {
public:
    explicit Result(SurveyRecord record) : m_record(std::move(record)) {}

    // Surveys the files as kazoemi-cli does, on a thread of its own, while the calling thread
    // waits in short steps and lets Python handle its signals: Ctrl-C (or a Jupyter interrupt)
    // cancels the run before its next file and raises KeyboardInterrupt within a fraction of a
    // second. With `stopOnError` the first file that cannot be opened or read ends the run and
    // raises UnreadableFile. Called with the GIL.
    static std::unique_ptr<Result> run(std::vector<std::string> paths, InputEncoding encoding, int jobs,
                                       bool stopOnError, int ngrams, TextMode text)
    {
        auto control = std::make_shared<RunControl>();
        std::packaged_task<std::unique_ptr<Result>()> task(
            [control, paths = std::move(paths), encoding, jobs, stopOnError, ngrams, text]() mutable {
                return runHere(std::move(paths), encoding, jobs, stopOnError, ngrams, text, *control);
            });
        std::future<std::unique_ptr<Result>> done = task.get_future();
        std::thread worker(std::move(task));
        for (;;) {
            bool finished = false;
            {
                py::gil_scoped_release release;
                finished = done.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
            }
            if (finished) {
                break;
            }
            if (PyErr_CheckSignals() != 0) {
                // The signal's handler raised (KeyboardInterrupt, or what a handler of the caller's
                // raises): end the run, wait for its thread, and pass the exception on.
                control->cancel();
                {
                    py::gil_scoped_release release;
                    worker.join();
                }
                throw py::error_already_set();
            }
        }
        worker.join();
        if (control->failedPath) {
            throw UnreadableFile{*control->failedPath, control->failedReason};
        }
        return done.get();
    }

    // What run() throws for the first file it could not take (with stopOnError).
    struct UnreadableFile {
        std::string path;
        std::string reason;  // CP932
    };

    // Between the thread that waits and the thread that runs: the Survey exists only while its
    // run is under way, so a cancel may come before it exists or after it is gone.
    struct RunControl {
        std::mutex mutex;
        Survey* survey = nullptr;
        bool cancelled = false;
        std::optional<std::string> failedPath;  // set by the running thread only
        std::string failedReason;

        void cancel()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
            if (survey != nullptr) {
                survey->cancel();
            }
        }
        void attach(Survey* running)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            survey = running;
            if (running != nullptr && cancelled) {
                running->cancel();
            }
        }
    };

    // A view that keeps nothing of the run (the report and the log are made again from the
    // record when asked for: keeping the lines of every survey would take many times the memory
    // of its counts), and with stopOnError ends the run at the first file it could not take.
    class RunView : public HeadlessView {
    public:
        RunView(RunControl& control, bool stopOnError) : m_control(control), m_stop(stopOnError) {}
        // Nor are the files' report blocks made, on any thread: report() plays the record back.
        bool WantsReport() const override { return false; }
        void ShowFileError(const std::string& path, const std::string& reason) override
        {
            if (m_stop && !m_control.failedPath) {
                m_control.failedPath = path;
                m_control.failedReason = reason;
                m_control.cancel();
            }
        }

    private:
        RunControl& m_control;
        bool m_stop;
    };

    static std::unique_ptr<Result> runHere(std::vector<std::string> paths, InputEncoding encoding, int jobs,
                                           bool stopOnError, int ngrams, TextMode text, RunControl& control)
    {
        auto shown = std::make_unique<Shown>();
        RunView view(control, stopOnError);
        // An archive among the paths stands for its members.
        ArchiveOpener archives;
        Survey survey(*shown->catalogue, view, kDefaultChunkSize, archives);
        survey.setJobs(jobs);
        survey.setNgrams(ngrams);
        survey.setInputEncoding(encoding);
        survey.setTextMode(text);
        survey.setKeepRecord(true);
        survey.state().paths = archives.Expand(std::move(paths));
        survey.state().now = HeadingTimeNow;
        control.attach(&survey);
        try {
            survey.RunSurvey();
        } catch (...) {
            control.attach(nullptr);
            throw;
        }
        control.attach(nullptr);
        shown->take(survey);
        auto result = std::make_unique<Result>(*survey.takeRecord());
        result->m_shown = std::move(shown);
        return result;
    }

    const SurveyRecord& record() const { return m_record; }

    // Called without the GIL. Each call plays the record back: the report is kept only while it
    // is asked for, and as the one text it is returned as, not as lines.
    std::string report() const
    {
        ReportTextView view;
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view);
        survey.ReplaySurvey(m_record);
        return std::move(view.text);
    }

    std::vector<std::string> log() const
    {
        ProgressLinesView view;
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view);
        survey.ReplaySurvey(m_record);
        return std::move(view.lines);
    }

    // Each file: path (bytes), outcome, size, encoding read (None unless processed), lines,
    // invalid bytes, characters outside CP932, why it could not be opened or read (None when
    // not known: a loaded survey keeps no reasons).
    std::vector<py::tuple> files() const
    {
        static const char* const outcomes[] = {"processed", "open_failed", "empty", "not_text"};
        std::vector<py::tuple> rows;
        for (const FileRecord& f : m_record.files) {
            const bool processed = f.result.outcome == FileOutcome::Processed;
            rows.push_back(py::make_tuple(
                py::bytes(f.path), outcomes[static_cast<int>(f.result.outcome)], f.result.size,
                processed ? py::object(py::str(std::string(EncodingName(f.result.encoding)))) : py::object(py::none()),
                f.half.lf, f.half.invalid, f.result.outsideCp932,
                f.result.reason.empty() ? py::object(py::none()) : py::object(py::str(SjisToUtf8(f.result.reason)))));
        }
        return rows;
    }

    // The table's columns as arrays under the keys of TableColumns() (and "label"), the values
    // themselves: integers and shares as NumPy arrays, with a mask beside a column that may have
    // no value (rank sorted by code, the codes of a character CP932 cannot hold, a newspaper
    // rank KANJIDIC lacks); texts as lists of str, None where there is no character.
    py::dict table(const std::string& show, int sortKey, int order, int ties, const std::string& kanjidicPath) const
    {
        std::optional<SurveySession> session;
        {
            py::gil_scoped_release release;
            session.emplace(build(show, sortKey, order, ties, kanjidicPath));
        }
        return columns(session->table());
    }

    // The n-gram table's columns as arrays: rank (with its mask: none sorted by code), ngram (str),
    // count, freq (the exact fraction of every n-gram counted), docs.
    py::dict ngrams(int length, const std::string& show, int sortKey, int order, int ties,
                    const std::string& kanjidicPath) const
    {
        bool byKanjiList = false;
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(show, &byKanjiList);
        if (!filter) {
            throw py::value_error("unknown name in show='" + show + "'");
        }
        if (m_record.ngramLength != length) {
            throw py::value_error(m_record.ngramLength == 0
                                      ? std::string("the survey counted no n-grams (kazoemi.survey(..., ngrams=N))")
                                      : "the survey counted " + std::to_string(m_record.ngramLength) + "-grams, not " +
                                            std::to_string(length) + "-grams");
        }
        const auto catalogue = std::make_unique<CharCatalogue>();
        NgramRows rows;
        {
            py::gil_scoped_release release;
            NgramTable table;
            LoadNgrams(m_record, table);
            SortSettings sort;
            sort.SortKey = sortKey;
            sort.SortJyun = order;
            sort.Doujyun = ties;
            rows = BuildNgramRows(table, *catalogue, *filter, sort, byKanjiList ? kanjidic(kanjidicPath) : nullptr);
        }
        const auto n = static_cast<py::ssize_t>(rows.rows.size());
        py::array_t<std::int64_t> rank(n), count(n), docs(n);
        py::array_t<bool> noRank(n);
        py::array_t<double> freq(n);
        auto rankV = rank.mutable_unchecked<1>();
        auto countV = count.mutable_unchecked<1>();
        auto docsV = docs.mutable_unchecked<1>();
        auto noRankV = noRank.mutable_unchecked<1>();
        auto freqV = freq.mutable_unchecked<1>();
        py::list text;
        for (py::ssize_t i = 0; i < n; ++i) {
            const NgramRow& row = rows.rows[static_cast<std::size_t>(i)];
            rankV(i) = row.rank;
            noRankV(i) = !rows.ranked;
            countV(i) = row.count;
            docsV(i) = row.docs;
            freqV(i) = rows.total == 0 ? 0.0 : static_cast<double>(row.count) / static_cast<double>(rows.total);
            text.append(py::str(NgramUtf8(row.key, rows.length, *catalogue)));
        }
        py::dict out;
        out["rank"] = py::make_tuple(rank, noRank);
        out["ngram"] = text;
        out["count"] = count;
        out["freq"] = freq;
        out["docs"] = docs;
        return out;
    }

    // The grid row (1..) `word` is found in, 0 when it is not, -1 when the word is rejected.
    std::int64_t find(const std::string& word, int method, const std::string& show, int sortKey, int order,
                      int ties, const std::string& kanjidicPath) const
    {
        const SurveySession session = build(show, sortKey, order, ties, kanjidicPath);
        const SearchAnswer answer = session.find(method, word);
        return answer.outcome == SearchAnswer::Outcome::Invalid ? -1 : answer.row;
    }

    // The export's bytes, as kazoemi-cli --export writes them.
    py::bytes exportBytes(int format, int encoding, const std::vector<std::string>& items, bool header,
                          const std::string& show, int sortKey, int order, int ties,
                          const std::string& kanjidicPath) const
    {
        ExportOptions options;
        options.format = format;
        options.encoding = static_cast<ExportEncoding>(encoding);
        options.header = header;
        options.items.fill(false);
        for (const std::string& item : items) {
            bool known = false;
            for (std::size_t column = 0; column < kGridColumns; ++column) {
                if (TableColumns()[column].key == item) {
                    options.items[column] = known = true;
                }
            }
            if (!known) {
                throw py::value_error("unknown item '" + item + "'");
            }
        }
        std::string bytes;
        {
            py::gil_scoped_release release;
            bytes = build(show, sortKey, order, ties, kanjidicPath).exportText(options);
        }
        return py::bytes(bytes);
    }

    // The figures of --stats: as numbers, and as the lines kazoemi-cli prints.
    py::dict stats(const std::string& show, const std::string& kanjidicPath) const
    {
        TableStats s;
        const KanjiLevels* levels = nullptr;
        std::vector<std::string> lines;
        {
            py::gil_scoped_release release;
            const SurveySession session = build(show, 0, 0, 0, kanjidicPath);
            s = session.stats();
            levels = session.levels();
            for (const std::string& line : session.statsLines(shown().encodings)) {
                lines.push_back(SjisToUtf8(line));
            }
        }
        py::dict coverage;
        for (std::size_t i = 0; i < kCoverageShares.size(); ++i) {
            coverage[py::int_(kCoverageShares[i])] = s.coverage[i];
        }
        py::dict out;
        out["tokens"] = s.tokens;
        out["distinct"] = s.distinct;
        out["coverage"] = coverage;
        if (levels != nullptr) {
            out["kanji"] = py::dict(py::arg("kyoiku") = s.kanji[0], py::arg("joyo") = s.kanji[1],
                                    py::arg("jinmei") = s.kanji[2], py::arg("hyogai") = s.kanji[3]);
        }
        out["lines"] = lines;
        return out;
    }

    // The keyness of every character either survey counted, this one the study, as
    // kazoemi-cli compare computes it: the columns of its JSON, pct_diff +inf where the reference
    // has none of the character. Totals as "study_total" and "reference_total".
    py::dict compare(const Result& reference, const std::string& show, int sort, double minG2,
                     const std::string& kanjidicPath) const
    {
        bool byKanjiList = false;
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(show, &byKanjiList);
        if (!filter) {
            throw py::value_error("unknown name in show='" + show + "'");
        }
        KeynessOptions options;
        options.filter = *filter;
        options.sort = sort == 1 ? KeynessSort::Ratio : KeynessSort::G2;
        options.minG2 = minG2;
        const auto either = std::make_unique<CharCatalogue>();
        KeynessTable table;
        {
            py::gil_scoped_release release;
            table = CompareCatalogues(*shown().catalogue, *reference.shown().catalogue, *either, options,
                                      byKanjiList ? kanjidic(kanjidicPath) : nullptr);
        }
        // Each column from the rows' values as every writer of the compare table takes them:
        // integers and measures as NumPy arrays, texts as lists of str; "label" after "char".
        const auto n = static_cast<py::ssize_t>(table.rows.size());
        py::dict out;
        const auto& columns = KeynessColumns();
        for (std::size_t column = kcChar; column < kKeynessColumns; ++column) {
            const std::string key(columns[column].key);
            switch (columns[column].kind) {
            case ColumnKind::Integer: {
                py::array_t<std::int64_t> values(n);
                auto v = values.mutable_unchecked<1>();
                for (py::ssize_t i = 0; i < n; ++i) {
                    v(i) = std::get<std::int64_t>(KeynessCellValue(table.rows[static_cast<std::size_t>(i)], i, column));
                }
                out[py::str(key)] = values;
                break;
            }
            case ColumnKind::Real: {
                py::array_t<double> values(n);
                auto v = values.mutable_unchecked<1>();
                for (py::ssize_t i = 0; i < n; ++i) {
                    v(i) = std::get<double>(KeynessCellValue(table.rows[static_cast<std::size_t>(i)], i, column));
                }
                out[py::str(key)] = values;
                break;
            }
            default: {
                py::list values;
                for (py::ssize_t i = 0; i < n; ++i) {
                    const std::string text =
                        std::get<std::string>(KeynessCellValue(table.rows[static_cast<std::size_t>(i)], i, column));
                    // A code CP932 leaves unassigned is no character.
                    values.append(text.empty() && column == kcChar ? py::object(py::none()) : py::object(py::str(text)));
                }
                out[py::str(key)] = values;
                if (column == kcChar) {
                    py::list labels;
                    for (const KeynessRow& row : table.rows) {
                        labels.append(labelOf(*row.entry));
                    }
                    out["label"] = labels;
                }
                break;
            }
            }
        }
        out["study_total"] = table.studyTotal;
        out["reference_total"] = table.referenceTotal;
        return out;
    }

private:
    // What a survey shows, as a run or a playback leaves it.
    struct Shown {
        std::unique_ptr<CharCatalogue> catalogue = std::make_unique<CharCatalogue>();
        std::int64_t totalCount = 0;
        std::int64_t processed = 0;
        std::map<InputEncoding, int> encodings;

        void take(const Survey& survey)
        {
            totalCount = survey.state().used.totalCount;
            processed = survey.processedFiles();
            encodings = EncodingsRead(survey.fileResults());
        }
    };

    const Shown& shown() const
    {
        std::call_once(m_played, [this] {
            if (!m_shown) {
                auto shown = std::make_unique<Shown>();
                HeadlessView view;
                Survey survey(*shown->catalogue, view);
                survey.ReplaySurvey(m_record);
                shown->take(survey);
                m_shown = std::move(shown);
            }
        });
        return *m_shown;
    }

    // The report as UTF-8 text, a line feed after every line, as it is made.
    struct ReportTextView : HeadlessView {
        std::string text;
        void AppendReport(const std::string& line) override
        {
            text += SjisToUtf8(line);
            text += '\n';
        }
        void ClearReport() override { text.clear(); }
    };

    // The progress log's lines in UTF-8, as they are made.
    struct ProgressLinesView : HeadlessView {
        std::vector<std::string> lines;
        void AppendProgress(const std::string& line) override { lines.push_back(SjisToUtf8(line)); }
        void ClearProgress() override { lines.clear(); }
    };

    SurveySession build(const std::string& show, int sortKey, int order, int ties,
                        const std::string& kanjidicPath) const
    {
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(show);
        if (!filter) {
            throw py::value_error("unknown name in show='" + show + "'");
        }
        SurveySession session(*shown().catalogue);
        session.setLevels(kanjidic(kanjidicPath));
        session.setSummary({static_cast<std::int64_t>(m_record.files.size()), shown().processed, shown().totalCount});
        SortSettings sort;
        sort.SortKey = sortKey;
        sort.SortJyun = order;
        sort.Doujyun = ties;
        session.rebuild(*filter, sort, shown().totalCount);
        return session;
    }

    // What the table shows for the character: the character, its label ("SPC", both kana of a
    // voiced pair), or the bytes of a code CP932 leaves unassigned, as the window shows them.
    static py::str labelOf(const CharEntry& e)
    {
        if (e.codePoint != 0) {
            return py::str(EntryUtf8(e));
        }
        if (const std::optional<std::string> label = SjisToUtf8Exact(e.label())) {
            return py::str(*label);
        }
        std::string hex = "<";
        for (const char byte : e.label()) {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            hex += kDigits[static_cast<unsigned char>(byte) >> 4];
            hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
        }
        return py::str(hex + ">");
    }

    static py::dict columns(const ResultTable& table)
    {
        const std::size_t n = table.rows.size();
        const auto integers = [n] { return py::array_t<std::int64_t>(static_cast<py::ssize_t>(n)); };
        const auto mask = [n] { return py::array_t<bool>(static_cast<py::ssize_t>(n)); };
        py::array_t<std::int64_t> no = integers(), rank = integers(), count = integers(), sjis = integers(),
                                  jis = integers(), docs = integers(), news = integers();
        py::array_t<bool> noRank = mask(), noCode = mask(), noNews = mask();
        py::array_t<double> freq(static_cast<py::ssize_t>(n)), cum(static_cast<py::ssize_t>(n));
        py::list chars, labels, unicode, kuten, level, menkuten;
        auto noV = no.mutable_unchecked<1>();
        auto rankV = rank.mutable_unchecked<1>();
        auto countV = count.mutable_unchecked<1>();
        auto sjisV = sjis.mutable_unchecked<1>();
        auto jisV = jis.mutable_unchecked<1>();
        auto docsV = docs.mutable_unchecked<1>();
        auto newsV = news.mutable_unchecked<1>();
        auto noRankV = noRank.mutable_unchecked<1>();
        auto noCodeV = noCode.mutable_unchecked<1>();
        auto noNewsV = noNews.mutable_unchecked<1>();
        auto freqV = freq.mutable_unchecked<1>();
        auto cumV = cum.mutable_unchecked<1>();
        const double total = static_cast<double>(table.total);
        const auto text = [](const std::string& sjisText) { return py::str(SjisToUtf8(sjisText)); };
        for (std::size_t k = 0; k < n; ++k) {
            const ResultRow& row = table.rows[k];
            const CharEntry& e = *row.entry;
            const auto i = static_cast<py::ssize_t>(k);
            const auto index = static_cast<std::int64_t>(k);
            noV(i) = index + 1;
            rankV(i) = row.rank;
            noRankV(i) = !table.ranked;
            countV(i) = row.count;
            freqV(i) = table.total == 0 ? 0.0 : static_cast<double>(row.count) / total;
            cumV(i) = table.total == 0 ? 0.0 : static_cast<double>(row.cumulative) / total;
            sjisV(i) = e.code;
            jisV(i) = e.jis;
            noCodeV(i) = e.codePoint != 0;
            docsV(i) = row.docs;
            newsV(i) = row.kanji.newsRank;
            noNewsV(i) = row.kanji.newsRank == 0;
            const std::string character = EntryUtf8(e);
            chars.append(character.empty() ? py::object(py::none()) : py::object(py::str(character)));
            labels.append(labelOf(e));
            unicode.append(text(CellText(table, row, index, kGridUnicode)));
            kuten.append(text(CellText(table, row, index, kGridKuten)));
            level.append(text(CellText(table, row, index, kGridLevel)));
            menkuten.append(text(CellText(table, row, index, kGridJis0213)));
        }
        py::dict out;
        out["no"] = no;
        out["rank"] = py::make_tuple(rank, noRank);
        out["char"] = chars;
        out["label"] = labels;
        out["count"] = count;
        out["freq"] = freq;
        out["sjis"] = py::make_tuple(sjis, noCode);
        out["jis"] = py::make_tuple(jis, noCode);
        out["cum"] = cum;
        out["docs"] = docs;
        out["unicode"] = unicode;
        out["kuten"] = kuten;
        out["level"] = level;
        out["news"] = py::make_tuple(news, noNews);
        out["menkuten"] = menkuten;
        return out;
    }

    SurveyRecord m_record;
    mutable std::once_flag m_played;
    mutable std::unique_ptr<Shown> m_shown;
};

// A path as the system takes it: one holding NUL would be cut short there, naming another file.
const std::string& checkedPath(const std::string& path)
{
    if (path.find('\0') != std::string::npos) {
        throw py::value_error("embedded null byte in path");
    }
    return path;
}

}  // namespace

PYBIND11_MODULE(_kazoemi, m)
{
    m.doc() = "The kazoemi survey engine (use the kazoemi package, not this module)";
    // A misspelt kernel name would otherwise give the best kernels without a word.
    if (const char* unknown = kazoemi::UnknownBlockLoopVariable(); unknown != nullptr) {
        throw py::value_error(std::string(kazoemi::kBlockLoopVariable) + "=" + unknown + " names no kernels; it takes " +
                              kazoemi::BlockLoopNames());
    }
    // The first file a survey with stop_on_error could not take: args (path as bytes, reason).
    static py::exception<Result::UnreadableFile> unreadable(m, "UnreadableFile", PyExc_OSError);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) {
                std::rethrow_exception(p);
            }
        } catch (const Result::UnreadableFile& e) {
            const py::object error =
                py::reinterpret_borrow<py::object>(unreadable.ptr())(py::bytes(e.path), py::str(SjisToUtf8(e.reason)));
            PyErr_SetObject(unreadable.ptr(), error.ptr());
        } catch (const MergeError& e) {
            PyErr_SetString(PyExc_ValueError, SjisToUtf8(e.what()).c_str());
        } catch (const SystemError& e) {
            // Memory running out during a run comes as the system's text for ENOMEM: Python's
            // own error for it.
            const bool memory = e.what() == SystemErrorText(ENOMEM);
            PyErr_SetString(memory ? PyExc_MemoryError : PyExc_OSError, SjisToUtf8(e.what()).c_str());
        }
    });

    py::class_<Result>(m, "Result")
        .def("report", &Result::report, py::call_guard<py::gil_scoped_release>())
        .def("log", &Result::log, py::call_guard<py::gil_scoped_release>())
        .def("files", &Result::files)
        .def("table", &Result::table, py::arg("show"), py::arg("sort"), py::arg("order"), py::arg("ties"),
             py::arg("kanjidic"))
        .def("find", &Result::find, py::arg("word"), py::arg("by"), py::arg("show"), py::arg("sort"),
             py::arg("order"), py::arg("ties"), py::arg("kanjidic"), py::call_guard<py::gil_scoped_release>())
        .def("export", &Result::exportBytes, py::arg("format"), py::arg("encoding"), py::arg("items"),
             py::arg("header"), py::arg("show"), py::arg("sort"), py::arg("order"), py::arg("ties"),
             py::arg("kanjidic"))
        .def("stats", &Result::stats, py::arg("show"), py::arg("kanjidic"))
        .def("ngrams", &Result::ngrams, py::arg("length"), py::arg("show"), py::arg("sort"), py::arg("order"),
             py::arg("ties"), py::arg("kanjidic"))
        .def("ngram_length", [](const Result& r) { return r.record().ngramLength; })
        .def("compare", &Result::compare, py::arg("reference"), py::arg("show"), py::arg("sort"), py::arg("min_g2"),
             py::arg("kanjidic"))
        .def("__eq__", [](const Result& a, const Result& b) { return a.record() == b.record(); }, py::is_operator())
        .def("file_count", [](const Result& r) { return r.record().files.size(); })
        .def("save",
             [](const Result& r, const std::string& path) {
                 checkedPath(path);
                 py::gil_scoped_release release;
                 const SurveyRecord& record = r.record();
                 // Saving over one of the files surveyed would destroy it.
                 std::vector<std::string> inputs;
                 for (const auto& file : record.files) {
                     inputs.push_back(file.path);
                 }
                 if (OutputAmongInputs({path}, inputs)) {
                     throw SystemError(OutputIsInputText());
                 }
                 SaveSurvey(record, path);
             })
        .def("to_bytes", [](const Result& r) { return py::bytes(SurveyBytes(r.record())); })
        .def("heading", [](const Result& r) { return DateTimeText(r.record().heading); })
        .def("mode", [](const Result& r) { return std::string(EncodingOptionName(r.record().mode)); });

    m.def(
        "survey",
        // `text`: the TextMode's value (0 plain, 1 aozora, 2 html, 3 auto).
        [](std::vector<std::string> paths, const std::string& encoding, int jobs, bool stopOnError, int ngrams,
           int text) {
            for (const std::string& path : paths) {
                checkedPath(path);
            }
            if (ngrams != 0 && (ngrams < kMinNgram || ngrams > kMaxNgram)) {
                throw py::value_error("ngrams must be 2 or 3, not " + std::to_string(ngrams));
            }
            if (text < 0 || text > static_cast<int>(TextMode::Auto)) {
                throw py::value_error("text: 0 to 3");
            }
            return Result::run(std::move(paths), encodingNamed(encoding), jobs, stopOnError, ngrams,
                               static_cast<TextMode>(text));
        },
        py::arg("paths"), py::arg("encoding"), py::arg("jobs"), py::arg("stop_on_error") = false,
        py::arg("ngrams") = 0, py::arg("text") = 0);
    m.def(
        "load",
        [](const std::string& path) {
            checkedPath(path);
            py::gil_scoped_release release;
            return std::make_unique<Result>(LoadSurvey(path));
        },
        py::arg("path"));
    m.def(
        "merge",
        [](const std::vector<const Result*>& results) {
            std::vector<SurveyRecord> records;
            records.reserve(results.size());
            for (const Result* r : results) {
                records.push_back(r->record());
            }
            py::gil_scoped_release release;
            return std::make_unique<Result>(MergeRecords(records, HeadingTimeNow()));
        },
        py::arg("results"));
    m.def(
        "from_bytes",
        [](const std::string& bytes) {
            py::gil_scoped_release release;
            return std::make_unique<Result>(SurveyFromBytes(bytes));
        },
        py::arg("data"));
    m.attr("default_kanjidic") = kDefaultKanjidicPath;
    m.attr("version") = KAZOEMI_VERSION;
    m.def("default_jobs", &SurveySession::DefaultJobs, "Files read at the same time unless told: one per core");
    BindWhere(m);
}
