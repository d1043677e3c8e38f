// SPDX-License-Identifier: MIT
// kazoemi-cli: surveys the files named on the command line, as a drop of those files on the
// window would, and writes the report to standard output as each file is done.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/blockloopchoice.h"
#include "engine/charcatalogue.h"
#include "engine/inputencoding.h"
#include "engine/archivesource.h"
#include "engine/textmode.h"
#include "engine/streamopener.h"
#include "engine/surveyrun.h"
#include "shell/progresslog.h"
#include "shell/surveyfile.h"
#include "table/charsearch.h"
#include "table/displaylist.h"
#include "table/exporttable.h"
#include "table/kanjilevels.h"
#include "table/ngramtable.h"
#include "table/sortrank.h"
#include "table/surveysession.h"
#include "table/tablestats.h"
#include "comparecommand.h"
#include "helptext.h"
#include "messages.h"
#include "streamingview.h"
#include "subcommands.h"
#include "util/outputfile.h"
#include "util/pathlist.h"
#include "util/ratelimit.h"
#include "util/datetimetext.h"
#include "util/versiontext.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace {

using namespace kazoemi;

// What the table and the log file are built with: the window's controls, given as options.
struct TableOptions {
    DisplayFilter filter;
    SortSettings sort;
    std::string logFile;  // empty: no progress-log block is appended
};

// Standard output: each piece is flushed at once, so a file's report leaves the program when the
// file is done. A failure sets the stream's state, which is checked at the end.
class StdoutOutput : public LineOutput {
public:
    void write(const std::string& bytes) override
    {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
    }
};

// Streams the report and the progress log, keeps the result table, and shows a progress line on
// a terminal.
class CliView : public StreamingView {
public:
    // `logBlock` gathers the progress lines for --log-file (one of `progress` when that is on).
    CliView(LineOutput* report, Encoding encoding, std::vector<LineOutput*> progress, bool showProgress,
            const TableOptions& options, std::tm (*clock)(), const StringOutput& logBlock)
        : StreamingView(report, encoding, std::move(progress)), m_showProgress(showProgress),
          m_options(options), m_clock(clock), m_logBlock(logBlock)
    {
    }

    // Set once the survey exists; the table reads its catalogue and figures.
    Survey* survey = nullptr;
    SurveySession* session = nullptr;

    void ShowFileCounter(bool visible) override
    {
        if (m_showProgress && !visible) {
            std::fputs("\r\033[K", stderr);
        }
    }
    void SetFileCounterText(const std::string& text) override
    {
        // Ten times a second is as often as anyone reads it; once per file, a run over many small
        // files spends its time writing to the terminal.
        if (m_showProgress && m_counterDue.due()) {
            std::fprintf(stderr, "\rkazoemi-cli: %s", Format(_("file %s"), text.c_str()).c_str());
        }
    }
    void RebuildResultTable() override
    {
        if (!session->rebuild(m_options.filter, m_options.sort, survey->state().used.totalCount)) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoDisplayDataText()) << '\n';
        }
    }
    // A file that could not be opened or read, one line as grep words it; the progress log keeps
    // its own line for it.
    void ShowFileError(const std::string& path, const std::string& reason) override
    {
        if (m_showProgress) {
            std::fputs("\r\033[K", stderr);
        }
        std::cerr << "kazoemi-cli: " << path << ": " << SjisToUtf8(reason) << '\n';
    }
    void SaveProgressLog() override
    {
        flush();
        if (!m_options.logFile.empty()) {
            // The block WriteProgressLog writes: the heading, the lines, an empty line. It is
            // appended in one piece, so a block from another run cannot come between its lines.
            std::string block = ProgressLogHeading(m_clock());
            block += "\r\n";
            block += m_logBlock.text;
            block += "\r\n";
            // The run goes on to its end either way; the failure is told with the file's name.
            try {
                AppendToFile(m_options.logFile, block);
            } catch (const SystemError& e) {
                logFileError = e.what();
            }
        }
    }

    // The system's text (CP932) of a failed --log-file append, empty while there was none.
    std::string logFileError;

private:
    bool m_showProgress;
    RateLimit m_counterDue{std::chrono::milliseconds(100)};
    const TableOptions& m_options;
    std::tm (*m_clock)();
    const StringOutput& m_logBlock;
};

// Parses a comma list of names into flags, in the order of `names`; false on an unknown name.
template <std::size_t N>
bool parseFlags(const std::string& text, const std::array<const char*, N>& names, std::array<bool, N>& flags)
{
    flags.fill(false);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, comma - start);
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&](const char* n) { return name == n; });
        if (found == names.end()) {
            return false;
        }
        flags[static_cast<std::size_t>(found - names.begin())] = true;
        start = comma + 1;
    }
    return true;
}

// Writes CP932 table text with CR LF (an export) to standard output in `encoding`.
void writeTableText(const std::string& text, Encoding encoding)
{
    if (encoding == Encoding::Sjis) {
        std::cout << text;
    } else {
        std::string utf8 = SjisToUtf8(text);
        utf8.erase(std::remove(utf8.begin(), utf8.end(), '\r'), utf8.end());
        std::cout << utf8;
    }
}

// A value chosen by name, for CLI11: the word given becomes the number of its choice. The help
// shows the names (option_text), never the numbers behind them.
// `canonical`, when given, first turns another way of writing a name into the choice's own.
template <typename T>
CLI::Validator choiceOf(std::vector<std::pair<std::string, T>> choices,
                        std::string (*canonical)(const std::string&) = nullptr)
{
    std::string names;
    for (const auto& choice : choices) {
        names += (names.empty() ? "" : ", ") + choice.first;
    }
    return CLI::Validator(
        [choices, names, canonical](std::string& word) -> std::string {
            const std::string lower = CLI::detail::to_lower(canonical != nullptr ? canonical(word) : word);
            for (const auto& [name, value] : choices) {
                if (lower == name) {
                    word = std::to_string(static_cast<int>(value));
                    return {};
                }
            }
            return Format(_("'%s' is not one of %s"), word.c_str(), names.c_str());
        },
        "");
}

// Files read as Shift_JIS that look like another encoding, by encoding: "1 file looks like
// UTF-8, 2 like UTF-16LE"; empty when there are none.
std::string lookalikeText(const std::map<InputEncoding, int>& lookalikes)
{
    std::string text;
    for (const auto& [encoding, files] : lookalikes) {
        if (files <= 0) {
            continue;
        }
        const std::string name(EncodingName(encoding));
        if (text.empty()) {
            text = Format(ngettext("%d file looks like %s", "%d files look like %s", static_cast<unsigned long>(files)),
                          files, name.c_str());
        } else {
            text += Format(_(", %d like %s"), files, name.c_str());
        }
    }
    return text;
}

// An encoding's name as users write it ("UTF8", "cp932", "Shift_JIS") as the option's own word.
std::string encodingWord(const std::string& word)
{
    const std::optional<InputEncoding> named = InputEncodingNamed(word);
    return named ? std::string(EncodingOptionName(*named)) : word;
}

}  // namespace

static int runCli(int argc, char** argv)
{
    // Only allowed before the first output on any standard stream: usage errors and the progress
    // line write to std::cerr long before the report.
    std::ios::sync_with_stdio(false);
    SetUpMessages();
    // A misspelt kernel name would otherwise give the best kernels without a word, and a
    // comparison of kernels would compare nothing.
    if (const char* unknown = UnknownBlockLoopVariable(); unknown != nullptr) {
        std::cerr << "kazoemi-cli: "
                  << Format(_("%s=%s names no kernels; it takes %s"), kBlockLoopVariable, unknown,
                            BlockLoopNames().c_str())
                  << '\n';
        return 2;
    }
    // "kazoemi-cli where ..." and "kazoemi-cli check ...": the files read again, character by character.
    if (argc > 1 && (std::string_view(argv[1]) == "where" || std::string_view(argv[1]) == "check")) {
        const bool where = std::string_view(argv[1]) == "where";
        argv[1] = argv[0];
        return where ? cli::RunWhere(argc - 1, argv + 1) : cli::RunCheck(argc - 1, argv + 1);
    }
    if (argc > 1 && std::string_view(argv[1]) == "compare") {
        return RunCompare(argc, argv);
    }
    // "kazoemi-cli merge SURVEY...": the same outputs from saved surveys instead of text files.
    const bool merge = argc > 1 && std::string_view(argv[1]) == "merge";
    if (merge) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    CLI::App app{merge ? wrapped("Merges surveys saved with --save, in the order given, and writes every output a "
                                 "survey of all their files in that order writes (the heading dated now).",
                                 kHelpWidth)
                       : wrapped("Surveys which characters Japanese text files use (Shift-JIS, or the encoding "
                                 "--input-encoding names or finds), reports them by category and builds a ranked "
                                 "table of the characters. 'kazoemi-cli merge --help' tells how saved surveys "
                                 "are merged.",
                                 kHelpWidth),
                 merge ? "kazoemi-cli merge" : "kazoemi-cli"};
    app.set_version_flag("--version", kazoemi::VersionText("kazoemi-cli"));
    app.get_formatter()->column_width(kHelpColumn);
    app.footer(wrapped("Exit status: 0 when at least one file was processed and every file could be read; 1 "
                       "when none was processed, when a file could not be opened or read (it is named on "
                       "standard error) or when an output could not be written; 2 for a usage error.",
                       kHelpWidth) +
               "\n" + wrapped("SOURCE_DATE_EPOCH, when set, fixes the date in the report heading (UTC).", kHelpWidth));

    std::vector<std::string> files;
    Encoding encoding = Encoding::Utf8;
    std::string logPath;
    std::string exportPath;
    ExportOptions exportOptions;
    std::string items = "no,rank,char,count,freq,sjis,jis";
    std::string show = "tab,space,ascii,kana,zspace,kanji1,kanji2,other";
    bool noHeader = false;
    bool stats = false;
    TableOptions table;
    std::string findWord;
    SearchMethod findBy = smCharacter;

    if (merge) {
        app.add_option("SURVEY", files, "Surveys saved with --save, in this order")->option_text("...");
    } else {
        app.add_option("FILE", files, "Text files to survey, in this order")->option_text("...");
    }
    std::string savePath;
    app.add_option("--save", savePath,
                   "Save the survey to PATH (a SQLite database) for kazoemi-cli merge, the window or Python; "
                   "the old file stays unless the whole survey is written")
        ->option_text("PATH");

    // Inputs beyond the command line: a list of paths, and folders that stand for their files.
    // None of them, nor the reading options, applies to a merge: the surveys hold their files.
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
    bool recursive = false;
    // Read ahead on worker threads; the output is that of one job whatever the number.
    const int cores = SurveySession::DefaultJobs();
    int jobs = cores;
    InputEncoding inputEncoding = InputEncoding::Sjis;
    TextMode textMode = TextMode::Plain;
    if (!merge) {
        app.add_option("--files-from", filesFrom,
                       "Also survey the paths listed in LIST, one per line (- reads standard input); they come "
                       "after the FILEs")
            ->option_text("LIST");
        app.add_flag("--null,-0", nulSeparated, "The paths in LIST are separated by NUL bytes (find -print0)");
        app.add_flag("--recursive,-r", recursive,
                     "A folder among the paths stands for every file below it, in byte order of their paths; "
                     "links to folders are not followed");
        app.add_option("--jobs,-j", jobs,
                       "Files read and counted at the same time, and parts of a file of 16 MiB or more "
                       "(default: the number of cores, " +
                           std::to_string(cores) + "); the output is the same for any N")
            ->check(CLI::Range(1, 1024).description(""))
            ->option_text("N");
        std::vector<std::pair<std::string, InputEncoding>> names;
        for (const InputEncoding choice : kInputEncodingChoices) {
            names.emplace_back(std::string(EncodingOptionName(choice)), choice);
        }
        app.add_option("--input-encoding", inputEncoding,
                       "Encoding of the input files: sjis (CP932, the default), auto (each file's own: its "
                       "byte-order mark, else what its bytes say), utf-8, utf-16le, utf-16be, euc-jp, "
                       "iso-2022-jp, shift_jis-2004 or euc-jis-2004 (JIS X 0213)")
            ->transform(choiceOf<InputEncoding>(names, encodingWord))
            ->option_text("ENCODING");
        app.add_option("--text", textMode,
                       "What of each file is counted: plain (every byte, the default), aozora (the body of a "
                       "work in Aozora Bunko's format or XHTML: ruby, notes, title and source blocks out, gaiji "
                       "notes as the characters they name), html (the text of an HTML page) or auto (each "
                       "file as its markup says)")
            ->transform(choiceOf<TextMode>({{"plain", TextMode::Plain},
                                            {"aozora", TextMode::Aozora},
                                            {"html", TextMode::Html},
                                            {"auto", TextMode::Auto}}))
            ->option_text("plain|aozora|html|auto");
    }
    app.add_option("--encoding", encoding,
                   "Standard output as sjis (CP932, CR LF) or utf-8 (LF) (default: utf-8)")
        ->transform(choiceOf<Encoding>({{"sjis", Encoding::Sjis}, {"utf-8", Encoding::Utf8}}, encodingWord))
        ->option_text("sjis|utf-8");
    app.add_option("--log", logPath,
                   "Write the progress-log lines to PATH (CP932, CR LF), which the new log replaces when the "
                   "run ends")
        ->option_text("PATH");
    app.add_option("--log-file", table.logFile,
                   "Append the progress-log block (heading, lines, empty line) to PATH in one write, taken "
                   "back if it fails")
        ->option_text("PATH");

    app.add_option("--show", show,
                   "Characters the table shows, a comma list of tab, space, ascii, kana, zspace, kanji1, kanji2, "
                   "other (default: all); with any of kyoiku, joyo, jinmei, hyogai, only the kanji of those "
                   "KANJIDIC lists; with any of jis3, jis4, jis0213, nonjis, only those characters CP932 cannot "
                   "hold: JIS X 0213's 第3水準, 第4水準 and other additions, and JIS外")
        ->option_text("LIST");
    app.add_option("--sort", table.sort.SortKey, "Sort the table by count or by code (default: count)")
        ->transform(choiceOf<int>({{"count", 0}, {"code", 1}}))
        ->option_text("count|code");
    app.add_option("--order", table.sort.SortJyun, "Sort order (default: desc)")
        ->transform(choiceOf<int>({{"desc", 0}, {"asc", 1}}))
        ->option_text("desc|asc");
    app.add_option("--ties", table.sort.Doujyun,
                   "Ranks after a tie: dense (1, 2, 2, 3) or skip (1, 2, 2, 4) (default: dense)")
        ->transform(choiceOf<int>({{"dense", 0}, {"skip", 1}}))
        ->option_text("dense|skip");

    app.add_option("--export", exportPath,
                   "Write the table to PATH (CP932 unless --export-encoding or --format json says otherwise, CR LF); "
                   "- writes it to standard output instead of the report; the old file stays unless the whole "
                   "table is written")
        ->option_text("PATH");
    app.add_option("--format", exportOptions.format,
                   "Export layout (default: aligned); comma is bare, csv quotes fields as CSV readers expect; "
                   "json is always UTF-8")
        ->transform(choiceOf<int>({{"aligned", efAligned},
                                   {"comma", efComma},
                                   {"tab", efTab},
                                   {"space", efSpace},
                                   {"json", efJson},
                                   {"csv", efCsv}}))
        ->option_text("aligned|comma|tab|space|json|csv");
    app.add_option("--export-encoding", exportOptions.encoding,
                   "Text of the export: CP932, UTF-8, or UTF-8 after a byte-order mark (default: sjis)")
        ->transform(choiceOf<ExportEncoding>({{"sjis", ExportEncoding::Sjis},
                                              {"utf-8", ExportEncoding::Utf8},
                                              {"utf-8-bom", ExportEncoding::Utf8Bom}},
                                             encodingWord))
        ->option_text("sjis|utf-8|utf-8-bom");
    app.add_option("--items", items,
                   "Columns of the export and of --find, a comma list of no, rank, char, count, freq, sjis, jis "
                   "(default: these seven), cum (cumulative frequency), docs (files with the character), "
                   "unicode, kuten, level and news (KANJIDIC's list and newspaper rank of a kanji), menkuten "
                   "(JIS X 0213's level and plane-row-cell of a character CP932 cannot hold, or JIS外)")
        ->option_text("LIST");
    app.add_flag("--no-header", noHeader, "Leave out the header line of the export and of --find");

    std::string kanjidicPath = kDefaultKanjidicPath;
    app.add_option("--kanjidic", kanjidicPath,
                   std::string("The KANJIDIC file for the columns level and news (default: ") + kDefaultKanjidicPath +
                       ")")
        ->option_text("PATH");
    app.add_flag("--stats", stats,
                 "Print figures of the table after the rest: characters, distinct characters, and how few "
                 "make 50, 80, 90, 95 and 99% of them");

    int ngrams = 0;
    app.add_option("--ngrams", ngrams,
                   merge ? "Export and search the table of the surveys' character n-grams instead of the characters "
                           "(N is the length the surveys were saved with)"
                         : "Also count every run of N characters within a line (a line end, a broken byte or a "
                           "control code ends a run) with the files holding each, and export and search that "
                           "table instead of the characters")
        ->check(CLI::Range(kMinNgram, kMaxNgram))
        ->option_text("2|3");

    app.add_option("--find", findWord,
                   "Find a character in the table; print only the result and, when found, the row")
        ->option_text("WORD");
    app.add_option("--by", findBy, "What WORD is: the character, or its code in hexadecimal (default: char)")
        ->transform(choiceOf<int>({{"char", smCharacter}, {"sjis", smSjisCode}, {"jis", smJisCode}}))
        ->option_text("char|sjis|jis");

    for (CLI::Option* option : app.get_options()) {
        option->description(wrapped(option->get_description()));
    }

    try {
        app.parse(argc, argv);
        if (merge && files.empty()) {
            throw CLI::RequiredError("SURVEY");
        }
        if (files.empty() && !filesFrom) {
            throw CLI::RequiredError(_("FILE or --files-from"));
        }
        if (nulSeparated && !filesFrom) {
            throw CLI::ValidationError("--null", _("needs --files-from"));
        }
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(show);
        if (!filter) {
            throw CLI::ValidationError("--show", Format(_("unknown name in %s"), show.c_str()));
        }
        table.filter = *filter;
        std::array<const char*, kGridColumns> itemNames{};
        for (std::size_t column = 0; column < itemNames.size(); ++column) {
            itemNames[column] = TableColumns()[column].key.data();
        }
        if (!parseFlags(items, itemNames, exportOptions.items)) {
            throw CLI::ValidationError("--items", Format(_("unknown name in %s"), items.c_str()));
        }
        exportOptions.header = !noHeader;
        // An empty name names no file; it would otherwise be dropped without a word.
        using NamedPath = std::pair<const char*, const std::string*>;
        for (const auto& [option, value] :
             {NamedPath{"--save", &savePath}, NamedPath{"--export", &exportPath}, NamedPath{"--log", &logPath},
              NamedPath{"--log-file", &table.logFile}}) {
            if (app.count(option) > 0 && value->empty()) {
                throw CLI::ValidationError(option, _("needs a file name"));
            }
        }
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::Error& e) {
        std::cerr << "kazoemi-cli: " << Format(_("%s (see --help)"), UsageErrorText(e).c_str()) << '\n';
        return 2;
    }

    // KANJIDIC is read only for its columns; without it they stay empty, as the warning says.
    // --stats gives the shares of the lists when it can and says nothing when it cannot.
    std::optional<KanjiLevels> levels;
    const bool levelsAskedFor = SurveySession::KanjidicWanted(exportOptions.items, table.filter);
    if (levelsAskedFor || stats) {
        levels = KanjiLevels::Load(kanjidicPath);
        if (!levels && levelsAskedFor) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoKanjidicText(kanjidicPath)) << '\n';
        }
    }

    // A word typed on the command line arrives in the terminal's encoding, UTF-8; it means what
    // it means in the window's search box.
    std::optional<SearchTarget> target;
    std::optional<NgramKey> ngramTarget;
    if (app.count("--find") > 0 && ngrams != 0) {
        ngramTarget = NgramKeyOfWord(findWord, ngrams);
        if (!ngramTarget) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(SearchErrorText()) << '\n';
            return 2;
        }
    } else if (app.count("--find") > 0) {
        target = SearchTargetOf(findBy, findWord);
        if (!target) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(SearchErrorText()) << '\n';
            return 2;
        }
    }

    // An output that is one of the inputs would destroy it (or be surveyed itself): refused before
    // anything is read. Standard output (--export -) is none of them.
    const std::vector<std::pair<const char*, std::string>> outputs = {
        {"--save", savePath}, {"--export", exportPath == "-" ? std::string() : exportPath},
        {"--log", logPath}, {"--log-file", table.logFile}};
    const auto refuseOutputsAmong = [&outputs](const std::vector<std::string>& inputs) {
        std::vector<std::string> names;
        for (const auto& output : outputs) {
            names.push_back(output.second);
        }
        const std::optional<std::size_t> found = OutputAmongInputs(names, inputs);
        if (found) {
            const auto& [option, name] = outputs[*found];
            const std::string refusal = std::string(option) + ' ' + name + ": " + SjisToUtf8(OutputIsInputText());
            std::cerr << "kazoemi-cli: " << Format(_("%s (see --help)"), refusal.c_str()) << '\n';
        }
        return found.has_value();
    };
    // A signal that stops the run removes the temporary files of outputs not yet in place.
    RemoveTemporariesOnSignals();

    // The surveys to merge, read before anything is written.
    std::optional<SurveyRecord> merged;
    if (merge && refuseOutputsAmong(files)) {
        return 2;
    }
    if (merge) {
        std::vector<SurveyRecord> records;
        for (const std::string& path : files) {
            try {
                records.push_back(LoadSurvey(path));
            } catch (const SystemError& e) {
                std::cerr << "kazoemi-cli: " << path << ": " << SjisToUtf8(e.what()) << '\n';
                return 1;
            }
        }
        try {
            merged = MergeRecords(records, HeadingTimeNow());
        } catch (const MergeError& e) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(e.what()) << '\n';
            return 1;
        }
        if (ngrams != 0 && merged->ngramLength != ngrams) {
            const std::string refusal = Format(_("the surveys hold no %d-grams"), ngrams);
            std::cerr << "kazoemi-cli: " << Format(_("%s (see --help)"), refusal.c_str()) << '\n';
            return 2;
        }
        files.clear();
    }

    // The paths of the run: the command line's, then the list's, with folders expanded.
    // The FILEs themselves may be standard input ("-") or pipes; what a list or a folder brings
    // is read only as regular files.
    StreamOpener opener(std::set<std::string>(files.begin(), files.end()));
    std::vector<std::string> paths = std::move(files);
    if (filesFrom) {
        const int error = ReadPathList(
            *filesFrom, nulSeparated ? PathListSeparator::Nul : PathListSeparator::LineFeed, paths);
        if (error != 0) {
            const std::string refusal = "--files-from " + *filesFrom + ": " + SjisToUtf8(SystemErrorText(error));
            std::cerr << "kazoemi-cli: " << Format(_("%s (see --help)"), refusal.c_str()) << '\n';
            return 2;
        }
    }
    if (recursive) {
        paths = ExpandFolders(std::move(paths));
    }
    // The list of paths is an input too.
    if (filesFrom && *filesFrom != "-") {
        paths.push_back(*filesFrom);
    }
    const bool outputAmongInputs = refuseOutputsAmong(paths);
    if (filesFrom && *filesFrom != "-") {
        paths.pop_back();
    }
    if (outputAmongInputs) {
        return 2;
    }
    // An archive stands for its members; the archive itself is the input an output must not be.
    ArchiveOpener archives(opener);
    paths = archives.Expand(std::move(paths));

    // Where the lines go as the run goes: the report to standard output unless only the table
    // (--export -) or the search result (--find) is wanted there, the progress log to --log.
    const bool exportToStdout = exportPath == "-";
    StdoutOutput stdoutOutput;
    std::optional<FileOutput> logOutput;
    StringOutput logBlock;
    std::vector<LineOutput*> progressOutputs;
    if (!logPath.empty()) {
        progressOutputs.push_back(&logOutput.emplace(logPath));
    }
    if (!table.logFile.empty()) {
        progressOutputs.push_back(&logBlock);
    }
    LineOutput* reportOutput = exportToStdout || target || ngramTarget ? nullptr : &stdoutOutput;
    // The "file i / n" line on a terminal, unless the report itself goes there as the run goes:
    // it shows the progress then, and the counter would land in the middle of its lines.
    const bool showCounter = isatty(STDERR_FILENO) == 1 && !(reportOutput != nullptr && isatty(STDOUT_FILENO) == 1);
    auto catalogue = std::make_unique<CharCatalogue>();
    SurveySession session(*catalogue);
    session.setLevels(levels ? &*levels : nullptr);
    CliView view(reportOutput, encoding, std::move(progressOutputs), showCounter, table, HeadingTimeNow, logBlock);
    Survey survey(*catalogue, view, kDefaultChunkSize, archives);
    survey.setJobs(jobs);
    survey.setInputEncoding(inputEncoding);
    survey.setTextMode(textMode);
    survey.setNgrams(ngrams);
    view.survey = &survey;
    view.session = &session;
    survey.state().paths = std::move(paths);
    survey.state().now = HeadingTimeNow;
    survey.setKeepRecord(!savePath.empty());

    int status = 0;
    try {
        if (merged) {
            survey.ReplaySurvey(*merged);
        } else {
            survey.RunSurvey();
        }
        // As cat and grep do: a file that could not be opened or read fails the run, though the
        // others were counted (a merge stands for its run and answers alike).
        const auto& results = survey.fileResults();
        const bool inputFailed = std::any_of(results.begin(), results.end(), [](const ScanResult& r) {
            return r.outcome == FileOutcome::OpenFailed;
        });
        status = survey.processedFiles() > 0 && !inputFailed ? 0 : 1;
    } catch (const SystemError& e) {
        // Memory running out ends the run; the summary is written all the same, and the run is
        // not reported as a success.
        view.flush();
        std::cerr << "kazoemi-cli: " << SjisToUtf8(e.what()) << '\n';
        status = 1;
    } catch (const std::bad_alloc&) {
        // Outside the scan (the scan says it as the system does): the same words, never an abort.
        view.flush();
        std::cerr << "kazoemi-cli: " << SjisToUtf8(SystemErrorText(ENOMEM)) << '\n';
        status = 1;
    } catch (const std::exception& e) {
        // Nothing the run meets may end the program unannounced (a conversion that cannot be set
        // up, say): the summary reached is written and the run is no success.
        view.flush();
        std::cerr << "kazoemi-cli: " << e.what() << '\n';
        status = 1;
    }
    // Files read as Shift_JIS that plainly are something else: one line, nothing in the report.
    if (const std::string lookalikes = lookalikeText(survey.lookalikes()); !lookalikes.empty()) {
        std::cerr << "kazoemi-cli: " << Format(_("%s; --input-encoding auto reads them as such"), lookalikes.c_str())
                  << '\n';
    }
    if (!view.logFileError.empty()) {
        std::cerr << "kazoemi-cli: " << table.logFile << ": " << SjisToUtf8(view.logFileError)
                  << '\n';
        status = 1;
    }
    if (logOutput) {
        logOutput->close();
        if (!logOutput->error().empty()) {
            std::cerr << "kazoemi-cli: " << logPath << ": " << SjisToUtf8(logOutput->error()) << '\n';
            status = 1;
        }
    }

    if (!savePath.empty()) {
        // Only a run that went through every file is saved: a merge must never take a survey
        // with files missing for a whole one.
        const std::optional<SurveyRecord> record = survey.record();
        if (!record) {
            std::cerr << "kazoemi-cli: " << savePath << ": " << _("the survey did not run to its end, so it is not saved")
                      << '\n';
            status = 1;
        } else {
            try {
                SaveSurvey(*record, savePath);
            } catch (const SystemError& e) {
                std::cerr << "kazoemi-cli: " << savePath << ": " << SjisToUtf8(e.what()) << '\n';
                status = 1;
            }
        }
    }

    session.setSummary({static_cast<std::int64_t>(survey.state().paths.size()), survey.processedFiles(),
                        survey.state().used.totalCount});
    // With --ngrams the n-gram table is the one exported and searched, under the same options.
    std::optional<NgramRows> ngramRows;
    if ((ngramTarget || !exportPath.empty()) && survey.ngrams().length() == ngrams && survey.processedFiles() > 0) {
        ngramRows = BuildNgramRows(survey.ngrams(), *catalogue, table.filter, table.sort, levels ? &*levels : nullptr);
        exportOptions.summary = {static_cast<std::int64_t>(survey.state().paths.size()), survey.processedFiles(),
                                 ngramRows->total};
    }
    if (ngramTarget && ngramRows) {
        const std::int64_t row = FindNgramRow(*ngramRows, *ngramTarget);
        writeTableText((row > 0 ? FoundText(row) : NotFoundText()) + "\r\n", encoding);
        if (row > 0) {
            ExportOptions rowOptions = exportOptions;
            rowOptions.format = efAligned;
            rowOptions.encoding = ExportEncoding::Sjis;
            rowOptions.allRows = false;
            rowOptions.firstRow = static_cast<int>(row);
            rowOptions.lastRow = static_cast<int>(row);
            writeTableText(NgramExportText(rowOptions, *ngramRows, *catalogue), encoding);
        }
    }
    if (ngrams != 0 && !exportPath.empty()) {
        if (!ngramRows || ngramRows->rows.empty()) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoExportDataText()) << '\n';
            status = 1;
        } else if (exportToStdout && ExportIsCp932(exportOptions) && app.count("--export-encoding") == 0) {
            writeTableText(NgramExportText(exportOptions, *ngramRows, *catalogue), encoding);
        } else if (exportToStdout) {
            std::cout << NgramExportText(exportOptions, *ngramRows, *catalogue);
        } else {
            try {
                ExportNgrams(exportPath, exportOptions, *ngramRows, *catalogue);
            } catch (const SystemError& e) {
                std::cerr << "kazoemi-cli: " << exportPath << ": " << SjisToUtf8(e.what()) << '\n';
                status = 1;
            }
        }
        exportPath.clear();  // the character table is not written besides
    }
    if (target && !session.empty()) {
        // Only the result: the status text and, when found, the row as the aligned export shows it.
        const SearchAnswer answer = session.find(*target);
        const std::int64_t row = answer.row;
        writeTableText(answer.text() + "\r\n", encoding);
        if (row > 0) {
            ExportOptions rowOptions = exportOptions;
            rowOptions.format = efAligned;
            rowOptions.encoding = ExportEncoding::Sjis;  // converted for the terminal below
            rowOptions.allRows = false;
            rowOptions.firstRow = static_cast<int>(row);
            rowOptions.lastRow = static_cast<int>(row);
            writeTableText(session.exportText(rowOptions), encoding);
        }
    }
    if (!exportPath.empty()) {
        if (session.empty()) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoExportDataText()) << '\n';
            status = 1;
        } else if (exportToStdout && ExportIsCp932(exportOptions) && app.count("--export-encoding") == 0) {
            // Unnamed, the export's text follows the terminal's encoding; a named one is written
            // as it is, so `--export - --export-encoding sjis` gives CP932 on any terminal.
            writeTableText(session.exportText(exportOptions), encoding);
        } else if (exportToStdout) {
            // Already UTF-8 (or JSON): written as it is, whatever --encoding says.
            std::cout << session.exportText(exportOptions);
        } else {
            try {
                session.exportTo(exportPath, exportOptions);
            } catch (const SystemError& e) {
                std::cerr << "kazoemi-cli: " << exportPath << ": " << SjisToUtf8(e.what()) << '\n';
                status = 1;
            }
        }
    }
    if (stats) {
        // Over the rows the table shows (--show), as the window's figures are.
        std::string text;
        for (const std::string& line : session.statsLines(EncodingsRead(survey.fileResults()))) {
            text += line + "\r\n";
        }
        writeTableText(text, encoding);
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kazoemi-cli: " << _("cannot write to standard output") << '\n';
        status = 1;
    }
    return status;
}

int main(int argc, char** argv)
{
    // Memory running out anywhere (a merge or a save of a huge survey, a load) ends the run with
    // the system's text and the status of any other failure, never an abort.
    try {
        return runCli(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "kazoemi-cli: " << SjisToUtf8(SystemErrorText(ENOMEM)) << '\n';
        return 1;
    }
}
