// kazoemi-cli: surveys the files named on the command line, as a drop of those files on the
// window would, and writes the report to standard output.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "shell/progresslog.h"
#include "table/charsearch.h"
#include "table/displaylist.h"
#include "table/exporttable.h"
#include "table/sortrank.h"
#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace {

using namespace kazoemi;

enum class Encoding { Sjis, Utf8 };

// What the table and the log file are built with: the window's controls, given as options.
struct TableOptions {
    DisplayFilter filter;
    SortSettings sort;
    std::string logFile;  // empty: no progress-log block is appended
};

// Collects what the window's memos would hold, keeps the result table, and shows a progress line
// on a terminal.
class CliView : public LineKeepingView {
public:
    CliView(bool showProgress, const TableOptions& options, std::tm (*clock)())
        : m_showProgress(showProgress), m_options(options), m_clock(clock)
    {
    }

    // Set once the survey exists; the table reads its catalogue and figures.
    Survey* survey = nullptr;
    DisplayList list;
    PlainGridCells grid;

    void ShowFileCounter(bool visible) override
    {
        if (m_showProgress && !visible) {
            std::fputs("\r\033[K", stderr);
        }
    }
    void SetFileCounterText(const std::string& text) override
    {
        if (m_showProgress) {
            std::fprintf(stderr, "\rkazoemi: file %s", text.c_str());
        }
    }
    void RebuildResultTable() override
    {
        const SurveyState& state = survey->state();
        if (!BuildDisplayList(survey->catalogue(), m_options.filter, list, grid)) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoDisplayDataText()) << '\n';
            return;
        }
        SortDisplayList(list, m_options.sort, state.used.totalCount, grid);
    }
    void SaveProgressLog() override
    {
        if (!m_options.logFile.empty()) {
            WriteProgressLog(m_options.logFile, progress, m_clock());
        }
    }

private:
    bool m_showProgress;
    const TableOptions& m_options;
    std::tm (*m_clock)();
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

// The heading's clock: SOURCE_DATE_EPOCH (in UTC) when set, for reproducible output.
std::tm headingTime()
{
    std::time_t t = std::time(nullptr);
    std::tm result{};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && value >= 0) {
            t = static_cast<std::time_t>(value);
            gmtime_r(&t, &result);
            return result;
        }
    }
    localtime_r(&t, &result);
    return result;
}

void writeLines(std::ostream& out, const std::vector<std::string>& lines, Encoding encoding)
{
    for (const std::string& line : lines) {
        if (encoding == Encoding::Sjis) {
            out << line << "\r\n";
        } else {
            out << SjisToUtf8(line) << '\n';
        }
    }
}

// Writes CP932 lines with CR LF to `path`; false with the system's text on standard error on
// failure.
bool writeSjisFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    try {
        OutputFile out(path, OutputFile::Mode::Truncate);
        out.write(text);
        out.close();
    } catch (const SystemError& e) {
        std::cerr << "kazoemi-cli: " << path << ": " << SjisToUtf8(e.what()) << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Only allowed before the first output on any standard stream: usage errors and the progress
    // line write to std::cerr long before the report.
    std::ios::sync_with_stdio(false);
    CLI::App app{"Surveys which characters Shift-JIS text files use, and reports them by category.",
                 "kazoemi-cli"};
    app.set_version_flag("--version", std::string("kazoemi-cli ") + KAZOEMI_VERSION);

    std::vector<std::string> files;
    Encoding encoding = Encoding::Utf8;
    std::string logPath;
    std::string exportPath;
    ExportOptions exportOptions;
    std::string items = "no,rank,char,count,freq,sjis,jis";
    std::string show = "tab,space,ascii,kana,zspace,kanji1,kanji2,other";
    bool noHeader = false;
    TableOptions table;
    std::string findWord;
    SearchMethod findBy = smCharacter;

    app.add_option("FILE", files, "Text files to survey, in this order")->required();
    // Read ahead on worker threads; the output is that of one job whatever the number.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--jobs", jobs, "Files read and counted at the same time (default: the number of cores)")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    app.add_option("--encoding", encoding,
                   "Encoding of standard output: sjis (CP932, CR LF) or utf-8 (LF)")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, Encoding>{{"sjis", Encoding::Sjis}, {"utf-8", Encoding::Utf8}},
            CLI::ignore_case))
        ->default_str("utf-8");
    app.add_option("--log", logPath, "Write the progress-log lines to PATH (CP932, CR LF)");
    app.add_option("--log-file", table.logFile,
                   "Append the progress-log block (heading, lines, empty line) to PATH");

    app.add_option("--show", show,
                   "Characters the table shows: comma list of tab,space,ascii,kana,zspace,kanji1,kanji2,other")
        ->default_str(show);
    app.add_option("--sort", table.sort.SortKey, "Sort the table by count or by code")
        ->transform(CLI::CheckedTransformer(std::map<std::string, int>{{"count", 0}, {"code", 1}}))
        ->default_str("count");
    app.add_option("--order", table.sort.SortJyun, "Sort order: desc or asc")
        ->transform(CLI::CheckedTransformer(std::map<std::string, int>{{"desc", 0}, {"asc", 1}}))
        ->default_str("desc");
    app.add_option("--ties", table.sort.Doujyun,
                   "Ranks after a tie: dense (1, 2, 2, 3) or skip (1, 2, 2, 4)")
        ->transform(CLI::CheckedTransformer(std::map<std::string, int>{{"dense", 0}, {"skip", 1}}))
        ->default_str("dense");

    app.add_option("--export", exportPath,
                   "Write the table to PATH (CP932, CR LF); - writes it to standard output instead of the report");
    app.add_option("--format", exportOptions.format, "Export layout: aligned, comma, tab or space")
        ->transform(CLI::CheckedTransformer(std::map<std::string, int>{
            {"aligned", efAligned}, {"comma", efComma}, {"tab", efTab}, {"space", efSpace}}))
        ->default_str("aligned");
    app.add_option("--items", items,
                   "Exported columns: comma list of no,rank,char,count,freq,sjis,jis")
        ->default_str(items);
    app.add_flag("--no-header", noHeader, "Leave out the header line of the export");

    app.add_option("--find", findWord, "Find a character in the table and print the row found");
    app.add_option("--by", findBy, "What --find gives: char, sjis (hex code) or jis (hex code)")
        ->transform(CLI::CheckedTransformer(std::map<std::string, int>{
            {"char", smCharacter}, {"sjis", smSjisCode}, {"jis", smJisCode}}))
        ->default_str("char");

    try {
        app.parse(argc, argv);
        std::array<bool, 8> shown{};
        if (!parseFlags(show, std::array<const char*, 8>{"tab", "space", "ascii", "kana", "zspace",
                                                         "kanji1", "kanji2", "other"},
                        shown)) {
            throw CLI::ValidationError("--show", "unknown name in " + show);
        }
        table.filter = DisplayFilter{shown[0], shown[1], shown[2], shown[3],
                                     shown[4], shown[5], shown[6], shown[7]};
        if (!parseFlags(items, std::array<const char*, 7>{"no", "rank", "char", "count", "freq", "sjis", "jis"},
                        exportOptions.items)) {
            throw CLI::ValidationError("--items", "unknown name in " + items);
        }
        exportOptions.header = !noHeader;
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::Error& e) {
        std::cerr << "kazoemi-cli: " << e.what() << " (see --help)\n";
        return 2;
    }

    // A word typed on the command line arrives in the terminal's encoding, UTF-8.
    std::optional<SearchTarget> target;
    if (app.count("--find") > 0) {
        const std::optional<std::string> word = Utf8ToSjisExact(findWord);
        if (word) {
            target = ParseSearchWord(findBy, *word);
        }
        if (!target) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(SearchErrorText()) << '\n';
            return 2;
        }
    }

    auto catalogue = std::make_unique<CharCatalogue>();
    CliView view(isatty(STDERR_FILENO) == 1, table, headingTime);
    Survey survey(*catalogue, view);
    survey.setJobs(jobs);
    view.survey = &survey;
    survey.state().paths = files;
    survey.state().now = headingTime;

    int status = 0;
    try {
        survey.RunSurvey();
        status = survey.processedFiles() > 0 ? 0 : 1;
    } catch (const SystemError& e) {
        // A file that opened but could not be read ends the run; the summary is written all the
        // same, and the run is not reported as a success.
        std::cerr << "kazoemi-cli: " << SjisToUtf8(e.what()) << '\n';
        status = 1;
    }

    const bool exportToStdout = exportPath == "-";
    if (!exportToStdout) {
        writeLines(std::cout, view.report, encoding);
    }
    if (target && view.list.Count > 0) {
        const std::int64_t row = FindSearchRow(view.list, *target);
        writeLines(std::cout, {row > 0 ? FoundText(row) : NotFoundText()}, encoding);
    }
    if (!exportPath.empty()) {
        if (view.list.Count < 1) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoExportDataText()) << '\n';
            status = 1;
        } else if (exportToStdout) {
            const std::string text = ExportText(exportOptions, view.grid, view.list.Count);
            if (encoding == Encoding::Sjis) {
                std::cout << text;
            } else {
                std::string utf8 = SjisToUtf8(text);
                utf8.erase(std::remove(utf8.begin(), utf8.end(), '\r'), utf8.end());
                std::cout << utf8;
            }
        } else {
            try {
                ExportTable(exportPath, exportOptions, view.grid, view.list.Count);
            } catch (const SystemError& e) {
                std::cerr << "kazoemi-cli: " << exportPath << ": " << SjisToUtf8(e.what()) << '\n';
                status = 1;
            }
        }
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kazoemi-cli: cannot write to standard output\n";
        status = 1;
    }
    if (!logPath.empty() && !writeSjisFile(logPath, view.progress)) {
        status = 1;
    }
    return status;
}
